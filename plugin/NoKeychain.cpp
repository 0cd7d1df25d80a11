// SPDX-License-Identifier: MIT
#include "plugin/NoKeychain.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

NoKeychain::NoKeychain(QString reason)
    : m_reason(std::move(reason))
{
}

void NoKeychain::read(const QString &, const Answer &answer)
{
    fail(answer);
}

void NoKeychain::write(const QString &, const QString &, const Answer &answer)
{
    fail(answer);
}

void NoKeychain::remove(const QString &, const Answer &answer)
{
    fail(answer);
}

// Later, as a keychain answers: callers never see an answer inside their own call.
void NoKeychain::fail(const Answer &answer) const
{
    QTimer::singleShot(0, QCoreApplication::instance(), [answer, reason = m_reason] {
        answer({SecretStore::Result::Outcome::Failed, QString(), reason});
    });
}

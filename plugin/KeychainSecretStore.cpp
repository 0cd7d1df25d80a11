// SPDX-License-Identifier: MIT
#include "plugin/KeychainSecretStore.h"

#include <qt6keychain/keychain.h>

#include <QObject>

#include <utility>

namespace {

// The keychain's own words may name the service and entry, never the secret.
SecretStore::Result resultOf(const QKeychain::Job &job, const QString &secret)
{
    using Outcome = SecretStore::Result::Outcome;
    switch (job.error()) {
    case QKeychain::NoError:
        return {Outcome::Done, secret, QString()};
    case QKeychain::EntryNotFound:
        return {Outcome::NotFound, QString(), QString()};
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        return {Outcome::Declined, QString(), QObject::tr("the system keychain stayed locked")};
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return {Outcome::Failed, QString(), QObject::tr("no system keychain answers in this session")};
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::OtherError:
        break;
    }
    // libsecret's words for a session bus without a Secret Service on it.
    if (job.errorString().contains(QLatin1String("org.freedesktop.secrets")))
        return {Outcome::Failed, QString(), QObject::tr("no system keychain (Secret Service) answers in this session")};
    return {Outcome::Failed, QString(), QObject::tr("the system keychain failed (%1)").arg(job.errorString())};
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, QString entryPrefix)
    : m_service(std::move(service))
    , m_entryPrefix(std::move(entryPrefix))
{
}

void KeychainSecretStore::read(const QString &entry, const Answer &answer)
{
    run(new QKeychain::ReadPasswordJob(m_service), entry, answer);
}

void KeychainSecretStore::write(const QString &entry, const QString &secret, const Answer &answer)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setTextData(secret);
    run(job, entry, answer);
}

void KeychainSecretStore::remove(const QString &entry, const Answer &answer)
{
    run(new QKeychain::DeletePasswordJob(m_service), entry, [answer](const Result &result) {
        answer(
            result.outcome == Result::Outcome::NotFound ? Result{Result::Outcome::Done, QString(), QString()} : result);
    });
}

// Never the insecure fallback: that is a plain file again.
void KeychainSecretStore::run(QKeychain::Job *job, const QString &entry, const Answer &answer) const
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(m_entryPrefix + entry);
    QObject::connect(job, &QKeychain::Job::finished, job, [answer](QKeychain::Job *finished) {
        const auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished);
        answer(resultOf(*finished, read ? read->textData() : QString()));
    });
    job->start();
}

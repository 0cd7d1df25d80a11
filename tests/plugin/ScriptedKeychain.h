// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/SecretStore.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>
#include <utility>

// A keychain in memory whose answers come later, as a real one's do, and can be held back or
// turned into failures.
class ScriptedKeychain final : public SecretStore
{
public:
    using Outcome = Result::Outcome;
    // The entries and what each holds.
    using Entries = QMap<QString, QString>;

    void read(const QString &entry, const Answer &answer) override
    {
        asked.append(entry);
        const bool afterWrite = m_written.contains(entry);
        later([this, entry, answer, afterWrite] {
            if (readFailure)
                answer(*readFailure);
            else if (afterWrite && readBackFailure)
                answer(*readBackFailure);
            else if (entries.contains(entry))
                answer({Outcome::Done, entries.value(entry), QString()});
            else
                answer({Outcome::NotFound, QString(), QString()});
        });
    }
    void write(const QString &entry, const QString &secret, const Answer &answer) override
    {
        m_written.append(entry);
        later([this, entry, secret, answer] {
            if (writeFailure) {
                answer(*writeFailure);
                return;
            }
            entries.insert(entry, keepsSomethingElse ? secret.left(3) : secret);
            answer({Outcome::Done, QString(), QString()});
        });
    }
    void remove(const QString &entry, const Answer &answer) override
    {
        later([this, entry, answer] {
            entries.remove(entry);
            answer({Outcome::Done, QString(), QString()});
        });
    }
    void release()
    {
        holdBack = false;
        for (const auto &run : std::exchange(m_held, {}))
            run();
    }

    Entries entries;
    bool holdBack = false;
    std::optional<Result> writeFailure;
    std::optional<Result> readFailure;
    std::optional<Result> readBackFailure;
    bool keepsSomethingElse = false;
    // The entries read, in order.
    QStringList asked;

private:
    void later(const std::function<void()> &run)
    {
        if (holdBack)
            m_held.append(run);
        else
            QTimer::singleShot(0, run);
    }

    QStringList m_written;
    QList<std::function<void()>> m_held;
};

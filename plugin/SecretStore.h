// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <functional>

// Where the plugin keeps its secrets (the API token, API keys), each under an entry name. Every
// job answers later, through the event loop: a keychain may first ask the user to unlock it.
class SecretStore
{
public:
    struct Result
    {
        enum class Outcome {
            Done,
            NotFound,
            // The user left the keychain locked.
            Declined,
            // No keychain answers, or it failed.
            Failed,
        };
        Outcome outcome = Outcome::Failed;
        // What a read found.
        QString secret;
        // Why it did not work, in words for the user and the log: never the secret.
        QString reason;

        bool done() const { return outcome == Outcome::Done; }
    };
    using Answer = std::function<void(const Result &)>;

    virtual ~SecretStore() = default;

    virtual void read(const QString &entry, const Answer &answer) = 0;
    virtual void write(const QString &entry, const QString &secret, const Answer &answer) = 0;
    // An entry that is not there is removed all the same.
    virtual void remove(const QString &entry, const Answer &answer) = 0;
};

// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/SecretStore.h"

namespace QKeychain {
class Job;
}

// The system keychain through QtKeychain: the Secret Service or KWallet on Linux, the Credential
// Manager on Windows, the Keychain on macOS. Each secret is an entry under the service name;
// entryPrefix goes before each entry's name where the store itself keeps no service name.
class KeychainSecretStore final : public SecretStore
{
public:
    explicit KeychainSecretStore(QString service, QString entryPrefix = QString());

    void read(const QString &entry, const Answer &answer) override;
    void write(const QString &entry, const QString &secret, const Answer &answer) override;
    void remove(const QString &entry, const Answer &answer) override;

private:
    void run(QKeychain::Job *job, const QString &entry, const Answer &answer) const;

    QString m_service;
    QString m_entryPrefix;
};

// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/SecretStore.h"

// A store where there is no keychain: every job fails with the reason given, so the secrets stay
// in the host's settings.
class NoKeychain final : public SecretStore
{
public:
    explicit NoKeychain(QString reason);

    void read(const QString &entry, const Answer &answer) override;
    void write(const QString &entry, const QString &secret, const Answer &answer) override;
    void remove(const QString &entry, const Answer &answer) override;

private:
    void fail(const Answer &answer) const;

    QString m_reason;
};

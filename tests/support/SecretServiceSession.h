// SPDX-License-Identifier: MIT
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A private D-Bus session bus for one test, which activates no service of the system, with or
// without a Secret Service: gnome-keyring-daemon with a fresh login keyring, unlocked with a test
// password, or one that never answers (SilentSecretService.cpp). Both end with this object;
// nothing reaches the user's own session or keychain.
class SecretServiceSession final
{
public:
    SecretServiceSession() = default;
    ~SecretServiceSession();
    SecretServiceSession(const SecretServiceSession &) = delete;
    SecretServiceSession &operator=(const SecretServiceSession &) = delete;

    // False, with errorString(), when the bus or the keyring does not come up.
    bool start(bool withSecretService);
    // The bus with a Secret Service on it that takes every call and never answers one.
    bool startSilent();
    QString errorString() const { return m_error; }
    // Points a process at this session.
    void addTo(QProcessEnvironment &environment) const;

private:
    bool startBus();
    bool startKeyring();
    bool waitForSecretService(QProcess &daemon);
    bool secretServiceOnBus();

    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_keyring;
    QString m_address;
    QString m_error;
};

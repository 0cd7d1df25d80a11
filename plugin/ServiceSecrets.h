// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/PluginSecrets.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class GlobalSettingsStore;
class SecretStore;

// The services' secrets (API tokens and API keys): in the system keychain where there is one,
// else in the global settings, and moved from these into the keychain once it can take them. A
// secret given is never dropped: what the keychain does not keep goes to the settings.
class ServiceSecrets final : public QObject
{
    Q_OBJECT

public:
    // Without a store, the secrets stay in the global settings.
    ServiceSecrets(GlobalSettingsStore &settings, SecretStore *store, QObject *parent = nullptr);
    ~ServiceSecrets() override;

    PluginSecrets &keychain() { return m_secrets; }
    const PluginSecrets &keychain() const { return m_secrets; }
    // What the keychain holds for the service, else what the global settings hold (where there
    // is no keychain, or the secret has not moved yet).
    QString secretOf(const QJsonObject &service) const;
    // The secret of the first Quillvane service.
    QString quillvaneToken() const;
    // Where the secrets are kept, for the pages: {"keychain": "reading" | "usable" | "unusable",
    // "reason": ...}.
    QJsonObject status() const;

    // Reads the entries the settings mark or hold a secret for; with everyEntry, every service's;
    // and alsoService's, where a secret may go.
    void read(bool everyEntry, const std::optional<QString> &alsoService);
    // The host's global settings came: a service sending elsewhere now forgets its secret.
    void received(const QJsonObject &settings);
    // A secret a page gave for a service of the list, kept once the settings are there.
    void given(const QString &id, const QString &value);
    // What waited for the settings, now they are there.
    void placeGiven();
    // Into the keychain, read back; where that fails, into the global settings. done runs after.
    void keep(const QString &id, const QString &value, const std::function<void()> &done);
    // Moves what the settings hold into the keychain, marks what it holds and drops from the
    // settings what has left its service.
    void settle();
    // Waits a while for the secrets on their way into the keychain, then gives it up and runs
    // then. hostClosed says, by then, whether the host has closed the connection.
    void end(const std::function<bool()> &hostClosed, const std::function<void()> &then);

private:
    QString settingsToken() const;
    void keepGiven(const QString &id, const QString &value);
    void secretKept(const QString &id, const QString &value);
    void secretInSettings(const QString &id, const QString &value);
    void forgetMovedSecrets(const QJsonArray &before);
    void migrate();
    void markKeychainEntries();
    void dropLeftoverSecrets();

    GlobalSettingsStore &m_settings;
    // Only where no store is given.
    std::unique_ptr<SecretStore> m_ownStore;
    PluginSecrets m_secrets;
    bool m_hasStore = false;
    // Secrets a page gave for a service the settings do not hold yet, by service id.
    QMap<QString, QString> m_unplacedSecrets;
    // What waits for the first global settings: a secret belongs to a service of their list.
    QList<std::function<void()>> m_afterGlobalSettings;
    // Secrets on their way from the global settings into the keychain, by service id.
    QSet<QString> m_migrating;
};

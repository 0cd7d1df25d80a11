// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>

class GlobalSettingsStore;
class QNetworkAccessManager;
class ServiceSecrets;

// The plugin's settings pages on screen: what they are told, a secret shown on a page's Show,
// and the connection check a page asks for.
class SettingsPages final : public QObject
{
    Q_OBJECT

public:
    // The checks' requests go through network, which outlives this object.
    SettingsPages(const GlobalSettingsStore &settings, ServiceSecrets &secrets, QNetworkAccessManager &network,
        QObject *parent = nullptr);
    ~SettingsPages() override;

    void opened(const QString &context, const QString &action);
    void closed(const QString &context) { m_open.remove(context); }
    bool anyOpen() const { return !m_open.isEmpty(); }
    // What a page just shown hears first: where the secrets are, never what they are (the page
    // asks for one when the user says Show), and the question about a key's token, if one waits.
    void greet(const QString &context, const QString &action, const QJsonObject &keyTokenQuestion);
    void tell(const QString &context, const QString &action, const QJsonObject &message);
    void tellOpen(const QJsonObject &message);
    // Where the secrets are kept has changed.
    void tellSecretStore();
    // Hosts need not tell open settings pages of the plugin's writes, and a page writes its own
    // edits into the settings it reads: told of the change, it reads them again.
    void settingsWritten();
    // A service's secret, to the page that asked while it is on screen.
    void reveal(const QString &context, const QString &action, const QString &id);
    // A check of the connection to an OpenAI-compatible service, with what the page shows.
    void check(const QString &context, const QString &action, const QJsonObject &request);

signals:
    void messageReady(const QString &context, const QString &action, const QJsonObject &message);

private:
    const GlobalSettingsStore &m_settings;
    ServiceSecrets &m_secrets;
    QNetworkAccessManager &m_network;
    // By key context, with their action.
    QMap<QString, QString> m_open;
};

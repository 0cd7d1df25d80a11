// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/ButtonRecord.h"
#include "plugin/PluginUi.h"

#include "api/ServiceSettings.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

class GlobalSettingsStore;
class KeyRegistry;
class ServiceSecrets;

// Which service a key's requests go to, and what they send with: the key's service from the
// global settings' list (the first when it has none, or when its own was removed), that
// service's address and secret, the key's model over the service's, its temperature, and the
// standing instructions of every prompt.
class KeyServices final : public QObject
{
    Q_OBJECT

public:
    KeyServices(const KeyRegistry &registry, const GlobalSettingsStore &settings, const ServiceSecrets &secrets,
        QObject *parent = nullptr);

    ServiceSettings settings(const QString &context) const;
    // Windows read the settings when the user sends, not when they open: they may change
    // meanwhile. A window may outlive this object as the program ends: it then sends with nothing.
    PluginUi::SettingsProvider settingsProvider(const QString &context) const;
    // The key names a service the list no longer holds.
    bool usesRemovedService(const QString &context) const;

private:
    QJsonObject serviceOf(const ButtonRecord &record) const;
    QString standingInstructions() const;

    const KeyRegistry &m_registry;
    const GlobalSettingsStore &m_settings;
    const ServiceSecrets &m_secrets;
};

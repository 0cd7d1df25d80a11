// SPDX-License-Identifier: MIT
#pragma once

#include "streamdeck/IDataModel.h"

#include <QString>

// The four launch parameters the host starts the plugin with.
class ESDPluginModel final : public IDataModel
{
public:
    ESDPluginModel() = default;
    ESDPluginModel(int port, const QString &pluginUUID, const QString &registerEvent, const QString &info);

    bool isValid() const;
    bool fromJson(QJsonObject &json) override;
    // Writes the registration message: "uuid" and "event".
    bool toJson(QJsonObject &json) override;

    int port = 0;
    QString pluginUUID;
    QString registerEvent;
    QString info;
};

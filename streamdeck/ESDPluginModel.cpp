// SPDX-License-Identifier: MIT
#include "streamdeck/ESDPluginModel.h"

#include <QDebug>
#include <QJsonValue>

ESDPluginModel::ESDPluginModel(
    int port_, const QString &pluginUUID_, const QString &registerEvent_, const QString &info_)
    : port(port_)
    , pluginUUID(pluginUUID_)
    , registerEvent(registerEvent_)
    , info(info_)
{
}

bool ESDPluginModel::isValid() const
{
    if (port <= 0) {
        qDebug() << "ESDPluginModel => ERROR: Websocket port can't be less than or equal 0!";
        return false;
    }
    if (pluginUUID.isEmpty()) {
        qDebug() << "ESDPluginModel => ERROR: PluginUUID can't be empty!";
        return false;
    }
    if (registerEvent.isEmpty()) {
        qDebug() << "ESDPluginModel => ERROR: RegisterEvent can't be empty!";
        return false;
    }
    if (info.isEmpty()) {
        qDebug() << "ESDPluginModel => ERROR: Info can't be empty!";
        return false;
    }
    return true;
}

bool ESDPluginModel::fromJson(QJsonObject &json)
{
    for (const char *key : {"port", "uuid", "event", "info"}) {
        if (!json.contains(QLatin1String(key))) {
            qDebug() << "ESDPluginModel => JSON does not contain valid keys!";
            return false;
        }
    }
    port = json.value(QLatin1String("port")).toInt(0);
    pluginUUID = json.value(QLatin1String("uuid")).toString();
    registerEvent = json.value(QLatin1String("event")).toString();
    info = json.value(QLatin1String("info")).toString();
    return true;
}

bool ESDPluginModel::toJson(QJsonObject &json)
{
    json.insert(QLatin1String("uuid"), pluginUUID);
    json.insert(QLatin1String("event"), registerEvent);
    return true;
}

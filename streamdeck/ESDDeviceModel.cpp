// SPDX-License-Identifier: MIT
#include "streamdeck/ESDDeviceModel.h"

#include <QJsonValue>

bool ESDDeviceModel::fromJson(QJsonObject &json)
{
    event = json.value(QLatin1String("event")).toString();
    device = json.value(QLatin1String("device")).toString();
    if (json.contains(QLatin1String("deviceInfo")))
        deviceInfo = json.value(QLatin1String("deviceInfo")).toObject();
    return true;
}

bool ESDDeviceModel::toJson(QJsonObject &)
{
    return false;
}

// SPDX-License-Identifier: MIT
#include "streamdeck/ESDActionModel.h"

#include <QJsonValue>

bool ESDActionModel::fromJson(QJsonObject &json)
{
    context = json.value(QLatin1String("context")).toString();
    device = json.value(QLatin1String("device")).toString();
    event = json.value(QLatin1String("event")).toString();
    action = json.value(QLatin1String("action")).toString();
    payload = json.value(QLatin1String("payload")).toObject();
    return true;
}

bool ESDActionModel::toJson(QJsonObject &)
{
    return false;
}

// SPDX-License-Identifier: MIT
#include "streamdeck/ESDEventModel.h"

#include <QJsonValue>

bool ESDEventModel::fromJson(QJsonObject &json)
{
    event = json.value(QLatin1String("event")).toString();
    if (json.contains(QLatin1String("payload")))
        payload = json.value(QLatin1String("payload")).toObject();
    return true;
}

bool ESDEventModel::toJson(QJsonObject &)
{
    return false;
}

// SPDX-License-Identifier: MIT
#pragma once

#include "streamdeck/IDataModel.h"

#include <QString>

// An event about a Stream Deck device.
class ESDDeviceModel final : public IDataModel
{
public:
    bool fromJson(QJsonObject &json) override;
    bool toJson(QJsonObject &json) override;

    QString event;
    QString device;
    QJsonObject deviceInfo;
};

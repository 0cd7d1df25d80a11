// SPDX-License-Identifier: MIT
#pragma once

#include "streamdeck/IDataModel.h"

#include <QString>

// An event about one placed key.
class ESDActionModel final : public IDataModel
{
public:
    bool fromJson(QJsonObject &json) override;
    bool toJson(QJsonObject &json) override;

    QString context;
    QString device;
    QString event;
    QString action;
    QJsonObject payload;
};

// SPDX-License-Identifier: MIT
#pragma once

#include "streamdeck/IDataModel.h"

#include <QString>

// An event about the plugin as a whole.
class ESDEventModel final : public IDataModel
{
public:
    bool fromJson(QJsonObject &json) override;
    bool toJson(QJsonObject &json) override;

    QString event;
    QJsonObject payload;
};

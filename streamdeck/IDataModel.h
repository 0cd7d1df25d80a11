// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>

// A small value class that can be read from and written to a JSON object.
class IDataModel
{
public:
    virtual ~IDataModel() = default;
    virtual bool fromJson(QJsonObject &json) = 0;
    // A read-only model returns false and leaves json alone.
    virtual bool toJson(QJsonObject &json) = 0;

protected:
    IDataModel() = default;
    IDataModel(const IDataModel &) = default;
    IDataModel &operator=(const IDataModel &) = default;
};

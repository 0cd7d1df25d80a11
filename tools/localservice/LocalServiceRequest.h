// SPDX-License-Identifier: MIT
#pragma once

#include "FormDecoding.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

// One HTTP request as the local service received it, bytes as they came over the wire.
struct LocalServiceRequest
{
    QByteArray method;
    QByteArray target; // path and query, as in the request line
    QList<QPair<QByteArray, QByteArray>> headers; // in arrival order, names as sent
    QByteArray body;
    // When its first bytes came in: std::chrono::steady_clock, in nanoseconds (the system's
    // monotonic clock, the same in every process).
    qint64 arrivedNs = 0;

    QByteArray path() const
    {
        const qsizetype query = target.indexOf('?');
        return query < 0 ? target : target.left(query);
    }

    // Header names are case-insensitive in HTTP; the first of repeated headers wins.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &header : headers) {
            if (header.first.compare(name, Qt::CaseInsensitive) == 0)
                return header.second;
        }
        return {};
    }

    bool hasHeader(const QByteArray &name) const
    {
        for (const auto &header : headers) {
            if (header.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }

    // The form field "body" of an application/x-www-form-urlencoded body, read as a real
    // form parser reads it.
    QString prompt() const { return FormDecoding::value(body, QStringLiteral("body")); }

    // A JSON body as an object; empty when it is none.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

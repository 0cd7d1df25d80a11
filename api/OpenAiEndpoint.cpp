// SPDX-License-Identifier: MIT
#include "api/OpenAiEndpoint.h"

#include "api/ServiceRequest.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

QString hostAndPort(const QUrl &url)
{
    return url.port() < 0 ? url.host() : QStringLiteral("%1:%2").arg(url.host()).arg(url.port());
}

} // namespace

namespace OpenAiEndpoint {

QString defaultBaseUrl()
{
    return QStringLiteral("https://api.openai.com/v1");
}

QUrl url(const QString &baseUrl, QStringView path)
{
    QString base = baseUrl.trimmed();
    if (base.isEmpty())
        base = defaultBaseUrl();
    QUrl url(base, QUrl::StrictMode);
    QString basePath = url.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + QLatin1Char('/') + path.toString());
    return url;
}

bool isLoopback(const QUrl &url)
{
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // QHostAddress reads only literal addresses and looks nothing up, so any name other than
    // "localhost" counts as remote, even one that resolves to 127.0.0.1.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString refusal(const QUrl &url, const QString &key)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        return QCoreApplication::translate(
            "OpenAiEndpoint", "The service address must begin with https:// or http://, for example %1.")
            .arg(defaultBaseUrl());
    }
    if (ServiceRequest::holdsControlCharacter(key))
        return keyErrorText(url);
    if (scheme == QLatin1String("http") && !key.isEmpty() && !isLoopback(url)) {
        // Short enough for the window's status line; docs/services.md says why.
        return QCoreApplication::translate(
            "OpenAiEndpoint", "The API key is not sent over plain http to %1. Use https://, or no key.")
            .arg(hostAndPort(url));
    }
    return {};
}

QString keyErrorText(const QUrl &url)
{
    return QCoreApplication::translate("OpenAiEndpoint", "Invalid API key, please check it against %1.")
        .arg(hostAndPort(url));
}

// An "error" string or object decides the result even when it holds no message; the text is then
// empty and callers put their own in its place. A body that is not JSON gives an empty text as
// well.
QString errorMessage(QByteArrayView json)
{
    const QJsonObject object = QJsonDocument::fromJson(json.toByteArray()).object();
    const QJsonValue error = object.value(QLatin1String("error"));
    if (error.isString())
        return error.toString();
    if (error.isObject())
        return error.toObject().value(QLatin1String("message")).toString();
    // vLLM's form: the object itself is the error.
    if (object.value(QLatin1String("object")).toString() == QLatin1String("error"))
        return object.value(QLatin1String("message")).toString();
    return {};
}

} // namespace OpenAiEndpoint

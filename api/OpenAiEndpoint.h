// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QUrl>

// Addresses and words shared by everything that talks to an OpenAI-compatible service: the
// chat client and the settings page's connection check.
namespace OpenAiEndpoint {

// The base address used when the user has given none.
QString defaultBaseUrl();

// path ("chat/completions", "models") under the base address the user typed (surrounding
// blanks and trailing slashes ignored; empty means the default). Invalid when the text is no
// address at all.
QUrl url(const QString &baseUrl, QStringView path);

// Whether the host is this computer: "localhost", 127.0.0.0/8 or ::1. Only there may a key go
// over plain http, where nobody else is on the way.
bool isLoopback(const QUrl &url);

// Why a request to url carrying key must not be sent, or an empty text when it may.
QString refusal(const QUrl &url, const QString &key);

// The answer to a key the service rejects (status 401 or 403).
QString keyErrorText(const QUrl &url);

// The service's own words in a JSON error body: {"error": {"message": ...}} as OpenAI sends
// it, {"error": "..."} as some local servers do, or {"object": "error", "message": ...} as
// vLLM does. Empty when there are none.
QString errorMessage(QByteArrayView json);

} // namespace OpenAiEndpoint

// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

// Addresses of the assistant service. The defaults are compiled in; the environment
// variables of the same name override them for staging and local development.
namespace QuillvaneConfig {

// Host of the search endpoint, optionally with ":port" (QUILLVANE_SERVICE_DOMAIN).
QString serviceDomain();

// Chat page that continues a conversation, ending in "/" (QUILLVANE_CHAT_URL).
QString chatUrl();

// How long one request may take in all before it ends as timed out: 5 minutes, the same for
// every service. QUILLVANE_REQUEST_TIME_LIMIT_MS can only shorten it (tests do); a value that is
// no whole number of milliseconds between 1 and the default is ignored.
int requestTimeLimitMs();
constexpr int kRequestTimeLimitMs = 5 * 60 * 1000;

// Root certificates trusted on top of the system ones, read from the PEM file named by
// QUILLVANE_CA_CERTIFICATES (a corporate TLS proxy, a local development service). Empty when
// the variable is unset; an unreadable file or one without certificates is logged.
QList<QSslCertificate> extraCaCertificates();

} // namespace QuillvaneConfig

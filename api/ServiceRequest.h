// SPDX-License-Identifier: MIT
#pragma once

#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkReply;
class QObject;

// The request set-up every service client shares, so a credential is guarded the same way
// whichever service it goes to.
namespace ServiceRequest {

// A request to url that trusts the roots of QUILLVANE_CA_CERTIFICATES on top of the system
// ones (verification stays on), leaves every redirect to keepWithinOrigin, and ends with
// QNetworkReply::OperationCanceledError when nothing arrives for transferTimeoutMs.
QNetworkRequest prepare(const QUrl &url, int transferTimeoutMs);

// Follows a redirect of reply only to the origin (scheme, host and port) of origin, as
// browsers and curl carry credentials. For any other target refused runs instead and ends
// the reply (disconnect, then abort: Qt holds the reply until then and sends nothing to the
// target). Connected in context, so disconnecting the reply from context ends the judging.
void keepWithinOrigin(QNetworkReply *reply, const QUrl &origin, QObject *context, std::function<void()> refused);

// The origin of the web: scheme, host and port. "https" to "http" is another origin too.
bool sameOrigin(const QUrl &a, const QUrl &b);

// A control character would end a header line early: CR/LF smuggle in headers of their own,
// and Qt sends the rest unchecked.
bool holdsControlCharacter(const QString &text);

QString redirectRefusedText();
QString stalledText();

} // namespace ServiceRequest

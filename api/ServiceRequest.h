// SPDX-License-Identifier: MIT
#pragma once

#include "api/ServiceSettings.h"

#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QObject;

// The request set-up every service client shares, so a credential is guarded the same way
// whichever service it goes to.
namespace ServiceRequest {

// A request to url that trusts the roots of QUILLVANE_CA_CERTIFICATES on top of the system
// ones (verification stays on), leaves every redirect to keepWithinOrigin, and ends with
// QNetworkReply::OperationCanceledError when nothing arrives for transferTimeoutMs.
QNetworkRequest prepare(const QUrl &url, int transferTimeoutMs);

// The TLS configuration of every request: Qt's default, with the roots of
// QUILLVANE_CA_CERTIFICATES added when there are any.
QSslConfiguration sslConfiguration();

// The search endpoint of the Quillvane assistant service.
QUrl quillvaneEndpoint();

// Where a prompt sent with settings goes: the Quillvane service's search endpoint, or the chat
// endpoint of the OpenAI-compatible service they name. Invalid when the address is no address.
QUrl endpoint(const ServiceSettings &settings);

// Opens the connection a request to url will take (TCP, and TLS for https) in network's
// connection cache, so that the request finds it ready instead of waiting for the handshake.
// Sends nothing over it. Does nothing for an address that is no http or https address.
void warmUp(QNetworkAccessManager &network, const QUrl &url);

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

// The reply's HTTP status; 0 before the response head has come, or when none came.
int httpStatus(const QNetworkReply &reply);

QString redirectRefusedText();
QString stalledText();
// A request that went on past its time limit, however steadily the service kept sending.
QString overtimeText();
// What went wrong with a reply whose status is a failure, in Qt's words: Qt words a failed
// status only once the reply has finished, and a reply given up before that is told the same way.
QString statusWording(const QNetworkReply &reply);

} // namespace ServiceRequest

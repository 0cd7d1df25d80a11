// SPDX-License-Identifier: MIT
#include "api/ServiceRequest.h"

#include "api/OpenAiEndpoint.h"
#include "api/QuillvaneConfig.h"

#include <QCoreApplication>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>

#include <algorithm>
#include <utility>

namespace {

int portOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}

const QLatin1String kSearchPath("/api/v2/search");

// connectToHost and connectToHostEncrypted make a reply of their own, with a scheme of their
// own, and never delete it: a plugin that runs for days would keep one for every key press.
void releasePreconnectReplies(QNetworkAccessManager &network)
{
    const auto replies = network.findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    for (QNetworkReply *reply : replies) {
        if (!reply->url().scheme().startsWith(QLatin1String("preconnect-")))
            continue;
        if (reply->isFinished())
            reply->deleteLater();
        else
            QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater, Qt::UniqueConnection);
    }
}

} // namespace

namespace ServiceRequest {

// With no extra roots Qt's default stays untouched. Otherwise the system roots are listed
// explicitly, because a configuration with CA certificates set no longer loads them on demand.
QSslConfiguration sslConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    const QList<QSslCertificate> extra = QuillvaneConfig::extraCaCertificates();
    if (extra.isEmpty())
        return configuration;
    QList<QSslCertificate> roots = configuration.caCertificates();
    if (roots.isEmpty()) {
        // Parsing the system store takes a few hundred milliseconds; it does not change while we run.
        static const QList<QSslCertificate> systemRoots = QSslConfiguration::systemCaCertificates();
        roots = systemRoots;
    }
    configuration.setCaCertificates(roots + extra);
    return configuration;
}

QNetworkRequest prepare(const QUrl &url, int transferTimeoutMs)
{
    QNetworkRequest request(url);
    const QSslConfiguration configuration = sslConfiguration();
    if (configuration != QSslConfiguration::defaultConfiguration())
        request.setSslConfiguration(configuration);
    // Qt's default follows a redirect to any host and repeats the Authorization header there;
    // keepWithinOrigin judges each one instead.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(transferTimeoutMs);
    return request;
}

void keepWithinOrigin(QNetworkReply *reply, const QUrl &origin, QObject *context, std::function<void()> refused)
{
    QObject::connect(
        reply, &QNetworkReply::redirected, context, [reply, origin, refused = std::move(refused)](const QUrl &target) {
            const QUrl resolved = reply->url().resolved(target);
            if (sameOrigin(origin, resolved)) {
                emit reply->redirectAllowed();
                return;
            }
            qDebug() << "ServiceRequest => redirect to another origin refused:"
                     << resolved.toDisplayString(QUrl::RemoveUserInfo);
            refused();
        });
}

QUrl quillvaneEndpoint()
{
    return QUrl(QStringLiteral("https://") + QuillvaneConfig::serviceDomain() + kSearchPath, QUrl::TolerantMode);
}

QUrl endpoint(const ServiceSettings &settings)
{
    if (settings.service == ServiceSettings::Service::OpenAi)
        return OpenAiEndpoint::url(settings.openAiBaseUrl, u"chat/completions");
    return quillvaneEndpoint();
}

// Qt keeps the connection in the manager's cache under the origin, and the request to that
// origin takes it from there: with the same TLS configuration, it reuses the session too.
void warmUp(QNetworkAccessManager &network, const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        // Qt files a connection under the kind the request allows: HTTP/2 by default. Without h2
        // among the protocols offered, the warm-up's connection would be one no request takes.
        QSslConfiguration configuration = sslConfiguration();
        configuration.setAllowedNextProtocols(
            {QSslConfiguration::ALPNProtocolHTTP2, QSslConfiguration::NextProtocolHttp1_1});
        network.connectToHostEncrypted(url.host(), quint16(portOf(url)), configuration);
    } else if (scheme == QLatin1String("http"))
        network.connectToHost(url.host(), quint16(portOf(url)));
    else
        return;
    releasePreconnectReplies(network);
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

bool holdsControlCharacter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20; });
}

QString redirectRefusedText()
{
    return QCoreApplication::translate(
        "ServiceRequest", "The service redirected to another address; the request was not repeated there.");
}

QString stalledText()
{
    return QCoreApplication::translate(
        "ServiceRequest", "The service stopped answering, so the request was ended. Please try again.");
}

QString overtimeText()
{
    return QCoreApplication::translate(
        "ServiceRequest", "The service took too long to answer, so the request was ended. Please try again.");
}

int httpStatus(const QNetworkReply &reply)
{
    const QVariant attribute = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return attribute.isValid() ? attribute.toInt() : 0;
}

QString statusWording(const QNetworkReply &reply)
{
    if (reply.isFinished())
        return reply.errorString();
    return QCoreApplication::translate("ServiceRequest", "Error transferring %1 - server replied: %2")
        .arg(reply.url().toString(), reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
}

} // namespace ServiceRequest

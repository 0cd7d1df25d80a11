// SPDX-License-Identifier: MIT
#include "api/ServiceRequest.h"

#include "api/QuillvaneConfig.h"

#include <QDebug>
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

// With no extra roots Qt's default stays untouched. Otherwise the system roots are listed
// explicitly, because a configuration with CA certificates set no longer loads them on demand.
void trustExtraCertificates(QNetworkRequest &request)
{
    const QList<QSslCertificate> extra = QuillvaneConfig::extraCaCertificates();
    if (extra.isEmpty())
        return;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> roots = configuration.caCertificates();
    if (roots.isEmpty()) {
        // Parsing the system store takes a few hundred milliseconds; it does not change while we run.
        static const QList<QSslCertificate> systemRoots = QSslConfiguration::systemCaCertificates();
        roots = systemRoots;
    }
    configuration.setCaCertificates(roots + extra);
    request.setSslConfiguration(configuration);
}

} // namespace

namespace ServiceRequest {

QNetworkRequest prepare(const QUrl &url, int transferTimeoutMs)
{
    QNetworkRequest request(url);
    trustExtraCertificates(request);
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
    return QStringLiteral("The service redirected to another address; the request was not repeated there.");
}

QString stalledText()
{
    return QStringLiteral("The service stopped answering, so the request was ended. Please try again.");
}

} // namespace ServiceRequest

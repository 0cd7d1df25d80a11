// SPDX-License-Identifier: MIT
#include "api/QuillvaneApi.h"

#include "api/QuillvaneConfig.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace {

const QLatin1String kSearchPath("/api/v2/search");
const QLatin1String kFailureText("Possible AI failure, please try again or contact us.");
const QByteArray kConversationHeader("X-Conversation-ID");

// A control character would end the header line early: CR/LF smuggle in headers of their
// own, and Qt sends the rest unchecked.
bool holdsControlCharacter(const QString &token)
{
    return std::any_of(token.cbegin(), token.cend(), [](QChar c) { return c.unicode() < 0x20; });
}

QByteArray formBody(const QString &text)
{
    QUrlQuery query;
    // QUrlQuery renders a null value without "="; the service expects the field even when empty.
    query.addQueryItem(QStringLiteral("body"), text.isNull() ? QStringLiteral("") : text);
    return query.toString(QUrl::PrettyDecoded).toUtf8();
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

QuillvaneApi::QuillvaneApi(QNetworkAccessManager &network, QObject *parent)
    : QObject(parent)
    , m_network(network)
{
}

// The manager outlives this client, so a request still running would go on streaming into
// nothing: it is cut loose first, so it cannot call back into a half-destroyed object, then aborted.
QuillvaneApi::~QuillvaneApi()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    releaseReply();
    reply->abort();
}

void QuillvaneApi::runApiCall(const QString &text, const QString &token)
{
    qDebug() << Q_FUNC_INFO << "text characters:" << text.size();
    const quint64 serial = ++m_requestSerial;

    // One request at a time: whatever the previous one still had to say is of no interest now.
    if (m_reply) {
        QNetworkReply *previous = m_reply;
        releaseReply();
        previous->abort();
    }

    const QUrl url(QStringLiteral("https://") + QuillvaneConfig::serviceDomain() + kSearchPath, QUrl::TolerantMode);
    m_currentResponseText.clear();
    m_isJsonResponse = false;
    m_decoder.reset();

    if (holdsControlCharacter(token)) {
        qDebug() << "QuillvaneApi => API token holds a control character, request not sent";
        // Queued, so the caller hears of it after the call returns, as it does of every other outcome.
        QMetaObject::invokeMethod(
            this,
            [this, serial] {
                if (serial == m_requestSerial)
                    sendResponse(QString(), tokenErrorText(), QString());
            },
            Qt::QueuedConnection);
        return;
    }

    QNetworkRequest request(url);
    request.setRawHeader("Authorization", QStringLiteral("Bearer %1").arg(token).toUtf8());
    request.setRawHeader("Accept", "application/json");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    trustExtraCertificates(request);

    m_reply = m_network.post(request, formBody(text));
    connect(m_reply, &QNetworkReply::finished, this, &QuillvaneApi::networkReplyFinished);
    connect(m_reply, &QIODevice::readyRead, this, &QuillvaneApi::networkReadStreamingResponse);
}

void QuillvaneApi::networkReadStreamingResponse()
{
    if (!m_reply)
        return;
    const QByteArray piece = m_reply->readAll();
    qDebug() << "responseData:" << piece;
    m_currentConversationId = QString::fromUtf8(m_reply->rawHeader(kConversationHeader));

    // Only the opening bytes decide; an answer that later holds "{" stays an answer.
    if (piece.startsWith('{') && m_currentResponseText.isEmpty())
        m_isJsonResponse = true;

    const QString text = m_decoder.decode(piece);
    m_currentResponseText += text;
    // A JSON body is judged once, when the reply has ended: a piece ending in "}" may be
    // anywhere inside it.
    if (!m_isJsonResponse)
        emit streamingResponse(text);
}

void QuillvaneApi::networkReplyFinished()
{
    if (!m_reply)
        return;
    qDebug() << "Finished network reply.";
    const QVariant statusAttribute = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int statusCode = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    qDebug() << "statusCode:" << statusCode;

    const QString tail = m_decoder.finish();
    if (!tail.isEmpty()) {
        m_currentResponseText += tail;
        if (!m_isJsonResponse)
            emit streamingResponse(tail);
    }

    // Qt marks a 401 as an error too; the token text is the more useful of the two.
    if (statusCode == 401) {
        sendResponse(QString(), tokenErrorText(), QString());
        return;
    }
    const bool transferFailed = m_reply->error() != QNetworkReply::NoError;
    if (m_isJsonResponse) {
        finishJsonResponse(transferFailed);
        return;
    }
    if (transferFailed) {
        sendResponse(QString(), m_reply->errorString(), QString());
        return;
    }
    qDebug() << Q_FUNC_INFO << "m_currentResponseText:" << m_currentResponseText;
    releaseReply();
    emit streamingResponseFinished(m_currentConversationId);
}

// The service's own message wins over Qt's wording of the HTTP status, since it tells the
// user what to do; without one, a failed transfer is reported as Qt words it.
void QuillvaneApi::finishJsonResponse(bool transferFailed)
{
    const QJsonObject object = QJsonDocument::fromJson(m_currentResponseText.toUtf8()).object();
    qDebug() << "m_currentResponseText:" << m_currentResponseText;
    const QJsonValue error = object.value(QLatin1String("error"));
    if (error.isString() && !error.toString().isEmpty())
        sendResponse(QString(), error.toString(), QString());
    else if (transferFailed)
        sendResponse(QString(), m_reply->errorString(), QString());
    else if (object.contains(QLatin1String("error")))
        sendResponse(QString(), QString(), QString());
    else
        sendResponse(QString(), kFailureText, QString());
}

void QuillvaneApi::sendResponse(QString response, QString error, QString conversationId)
{
    qDebug() << Q_FUNC_INFO << response << error;
    // Released before the signal: a receiver may well start the next request from its slot.
    releaseReply();
    if (!error.isEmpty())
        emit errorResponse(error);
    else
        emit successResponse(response, conversationId);
}

// Cut loose first, so nothing the reply still delivers can produce a second final signal.
void QuillvaneApi::releaseReply()
{
    if (!m_reply)
        return;
    m_reply->disconnect(this);
    m_reply->deleteLater();
    m_reply = nullptr;
}

QString QuillvaneApi::tokenErrorText() const
{
    return QStringLiteral("Invalid API token, please check it against ") + QuillvaneConfig::serviceDomain()
        + QLatin1Char('.');
}

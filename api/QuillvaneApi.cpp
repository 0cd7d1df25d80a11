// SPDX-License-Identifier: MIT
#include "api/QuillvaneApi.h"

#include "api/FormEncoding.h"
#include "api/QuillvaneConfig.h"
#include "api/ServiceRequest.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

namespace {

const char *const kFailureText
    = QT_TRANSLATE_NOOP("QuillvaneApi", "Possible AI failure, please try again or contact us.");
const QByteArray kConversationHeader("X-Conversation-ID");
// A plain-text error body up to this many characters is a message for people; longer ones
// are pages or traces.
constexpr qsizetype kShortErrorTextLength = 200;
// No answer for people comes near 4 MiB. Past it the rest is not read, so a runaway service
// fills neither the memory nor the window.
constexpr qint64 kMaxBodyBytes = 4 * 1024 * 1024;
const char *const kTooLongText
    = QT_TRANSLATE_NOOP("QuillvaneApi", "The answer passed 4 MiB, so the rest was not read.");
// A body that is not shown (a JSON object, the page of an error status) is kept only to find
// a message in, and any message worth showing is in its first 64 KiB. A body that may yet
// turn out to be a JSON error is held back this long too.
constexpr qsizetype kMaxKeptCharacters = 64 * 1024;

QString invalidTextText()
{
    return QCoreApplication::translate(
        "QuillvaneApi", "Part of the answer was not UTF-8 text; those bytes are shown as %1.")
        .arg(QChar(QChar::ReplacementCharacter));
}

bool hasMediaType(const QNetworkReply *reply, QByteArrayView mediaType)
{
    const QByteArray contentType = reply->rawHeader("Content-Type");
    return contentType.split(';').constFirst().trimmed().compare(mediaType, Qt::CaseInsensitive) == 0;
}

bool isPlainText(const QNetworkReply *reply)
{
    return hasMediaType(reply, "text/plain");
}

bool isJsonWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Where the first byte that is not white space is, or -1 when there is none.
qsizetype firstVisibleByte(QByteArrayView bytes)
{
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        if (!isJsonWhiteSpace(bytes.at(at)))
            return at;
    }
    return -1;
}

bool isErrorObject(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    return document.isObject() && document.object().contains(QLatin1String("error"));
}

} // namespace

QuillvaneApi::QuillvaneApi(QNetworkAccessManager &network, QObject *parent)
    : ServiceClient(parent)
    , m_network(network)
{
}

// The manager outlives this client, so a request still running would go on streaming into
// nothing: it is cut loose first, so it cannot call back into a half-destroyed object, then aborted.
QuillvaneApi::~QuillvaneApi()
{
    cancel();
}

void QuillvaneApi::runApiCall(const QString &text, const QString &token)
{
    qDebug() << Q_FUNC_INFO << "text characters:" << text.size();
    const quint64 serial = ++m_requestSerial;

    // One request at a time: whatever the previous one still had to say is of no interest now.
    cancel();

    const QUrl url = ServiceRequest::quillvaneEndpoint();
    m_currentResponseText.clear();
    m_currentConversationId.clear();
    m_body = Body::Unknown;
    m_bodyBytes = 0;
    m_decoder.reset();

    if (ServiceRequest::holdsControlCharacter(token)) {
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

    QNetworkRequest request = ServiceRequest::prepare(url, transferTimeoutMs());
    request.setRawHeader("Authorization", QStringLiteral("Bearer %1").arg(token).toUtf8());
    request.setRawHeader("Accept", "application/json");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));

    m_reply = m_network.post(request, FormEncoding::field(u"body", text));
    startClock();
    connect(m_reply, &QNetworkReply::finished, this, &QuillvaneApi::networkReplyFinished);
    connect(m_reply, &QIODevice::readyRead, this, &QuillvaneApi::networkReadStreamingResponse);
    ServiceRequest::keepWithinOrigin(m_reply, url, this, [this] { refuseRedirect(); });
}

// The service takes no system message: standing instructions open the prompt, a blank line
// before it.
void QuillvaneApi::send(const ServiceSettings &settings, const QList<ChatMessage> &conversation)
{
    const QString prompt = conversation.isEmpty() ? QString() : conversation.constLast().content;
    runApiCall(settings.instructions.isEmpty() ? prompt : settings.instructions + QLatin1String("\n\n") + prompt,
        settings.quillvaneToken);
}

void QuillvaneApi::cancel()
{
    if (QNetworkReply *running = m_reply) {
        releaseReply();
        running->abort();
    }
}

// The text shown so far stays with the receiver.
void QuillvaneApi::timedOut()
{
    if (!m_reply)
        return;
    qDebug() << "QuillvaneApi => the request passed its time limit of" << timeLimit() << "ms";
    cancel();
    sendResponse(QString(), ServiceRequest::overtimeText(), QString());
}

// The token goes only where the request went: the reply ends before Qt sends anything to the
// new address.
void QuillvaneApi::refuseRedirect()
{
    QNetworkReply *refused = m_reply;
    refused->disconnect(this);
    refused->abort();
    sendResponse(QString(), ServiceRequest::redirectRefusedText(), QString());
}

void QuillvaneApi::networkReadStreamingResponse()
{
    if (!m_reply)
        return;
    QByteArray piece = m_reply->readAll();
    qDebug() << "responseData:" << piece.size() << "bytes";

    const bool tooLong = m_bodyBytes + piece.size() > kMaxBodyBytes;
    if (tooLong)
        piece.truncate(kMaxBodyBytes - m_bodyBytes);
    m_bodyBytes += piece.size();

    const QString text = m_decoder.decode(piece);
    // The body of an error status (a proxy's page, a trace) is no answer: it is kept only to
    // find the error text in.
    if (ServiceRequest::httpStatus(*m_reply) >= 400) {
        keepForMessage(text);
    } else {
        if (m_body == Body::Unknown)
            decideBody(piece);
        takeText(text);
    }
    if (tooLong)
        abandonLongReply();
}

// Only the opening bytes decide; an answer that later holds "{" stays an answer. A body that
// opens with "{" is the service's JSON when it says so; otherwise it may be an answer about
// JSON or code, and what it holds decides once it has ended.
QuillvaneApi::Body QuillvaneApi::bodyFrom(QByteArrayView piece) const
{
    const qsizetype first = firstVisibleByte(piece);
    if (first < 0)
        return Body::Unknown;
    if (piece.at(first) != '{')
        return Body::Answer;
    return hasMediaType(m_reply, "application/json") ? Body::Json : Body::Held;
}

// White space held so far goes ahead of an answer.
void QuillvaneApi::decideBody(QByteArrayView piece)
{
    const Body body = bodyFrom(piece);
    if (body == Body::Answer)
        showHeldText();
    else
        m_body = body;
}

void QuillvaneApi::takeText(const QString &text)
{
    switch (m_body) {
    case Body::Answer:
        m_currentResponseText += text;
        emit streamingResponse(text);
        return;
    case Body::Json:
        keepForMessage(text);
        return;
    case Body::Unknown:
    case Body::Held:
        // An error object is a few lines: a body this long is an answer, shown from here on.
        m_currentResponseText += text;
        if (m_currentResponseText.size() > kMaxKeptCharacters)
            showHeldText();
        return;
    }
}

void QuillvaneApi::keepForMessage(const QString &text)
{
    if (m_currentResponseText.size() < kMaxKeptCharacters)
        m_currentResponseText += QStringView(text).left(kMaxKeptCharacters - m_currentResponseText.size());
}

void QuillvaneApi::showHeldText()
{
    m_body = Body::Answer;
    if (!m_currentResponseText.isEmpty())
        emit streamingResponse(m_currentResponseText);
}

// A held body that turns out to be a JSON object with an "error" member is the service's
// error; anything else is the answer.
void QuillvaneApi::settleHeldBody()
{
    if (m_body != Body::Unknown && m_body != Body::Held)
        return;
    if (m_body == Body::Held && isErrorObject(m_currentResponseText))
        m_body = Body::Json;
    else
        showHeldText();
}

// The part already shown stays; a character cut at the limit is left out rather than shown
// broken.
void QuillvaneApi::abandonLongReply()
{
    qDebug() << "QuillvaneApi => reply passed" << kMaxBodyBytes << "bytes, not read further";
    QNetworkReply *abandoned = m_reply;
    const int status = ServiceRequest::httpStatus(*abandoned);
    QString error = QuillvaneApi::tr(kTooLongText);
    if (status == 401)
        error = tokenErrorText();
    else if (status >= 400)
        error = errorStatusText();
    else if (m_body == Body::Json)
        error = QuillvaneApi::tr(kFailureText);
    abandoned->disconnect(this);
    abandoned->abort();
    sendResponse(QString(), error, QString());
}

void QuillvaneApi::networkReplyFinished()
{
    if (!m_reply)
        return;
    qDebug() << "Finished network reply.";
    const int statusCode = ServiceRequest::httpStatus(*m_reply);
    qDebug() << "statusCode:" << statusCode;

    const QString tail = m_decoder.finish();
    if (statusCode >= 400)
        keepForMessage(tail);
    else if (!tail.isEmpty())
        takeText(tail);
    // From this reply alone: a reply without the header has no conversation, whatever the one
    // before had.
    m_currentConversationId = QString::fromUtf8(m_reply->rawHeader(kConversationHeader));

    // Qt marks a 401 as an error too; the token text is the more useful of the two.
    if (statusCode == 401) {
        sendResponse(QString(), tokenErrorText(), QString());
        return;
    }
    if (statusCode >= 400) {
        sendResponse(QString(), errorStatusText(), QString());
        return;
    }
    settleHeldBody();
    // Our own aborts disconnect first, so a cancelled reply that still reports here was ended
    // by the transfer timeout; Qt's "Operation canceled" would not tell the user why.
    if (m_reply->error() == QNetworkReply::OperationCanceledError) {
        sendResponse(QString(), ServiceRequest::stalledText(), QString());
        return;
    }
    const bool transferFailed = m_reply->error() != QNetworkReply::NoError;
    if (m_body == Body::Json) {
        finishJsonResponse(transferFailed);
        return;
    }
    if (transferFailed) {
        sendResponse(QString(), m_reply->errorString(), QString());
        return;
    }
    if (m_decoder.hadInvalidBytes()) {
        sendResponse(QString(), invalidTextText(), QString());
        return;
    }
    qDebug() << Q_FUNC_INFO << "m_currentResponseText:" << m_currentResponseText.size() << "characters";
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
        sendResponse(QString(), tr(kFailureText), QString());
}

// The service's own words when it has any a person can read: a JSON "error" string, else the
// first line of a short plain-text body. A page or a long trace is no message; Qt's wording
// of the status is.
QString QuillvaneApi::errorStatusText() const
{
    const QJsonValue error
        = QJsonDocument::fromJson(m_currentResponseText.toUtf8()).object().value(QLatin1String("error"));
    if (error.isString() && !error.toString().isEmpty())
        return error.toString();
    if (isPlainText(m_reply) && m_currentResponseText.size() <= kShortErrorTextLength) {
        const qsizetype lineEnd = m_currentResponseText.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
        const QString firstLine = m_currentResponseText.left(lineEnd).trimmed();
        if (!firstLine.isEmpty())
            return firstLine;
    }
    return ServiceRequest::statusWording(*m_reply);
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
    stopClock();
    if (!m_reply)
        return;
    m_reply->disconnect(this);
    m_reply->deleteLater();
    m_reply = nullptr;
}

QString QuillvaneApi::tokenErrorText() const
{
    return tr("Invalid API token, please check it against %1.").arg(QuillvaneConfig::serviceDomain());
}

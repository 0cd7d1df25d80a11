// SPDX-License-Identifier: MIT
#include "api/OpenAiApi.h"

#include "api/OpenAiEndpoint.h"
#include "api/ServiceRequest.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <utility>

namespace {

const char *const kSilentErrorText
    = QT_TRANSLATE_NOOP("OpenAiApi", "The service reported an error without saying what went wrong.");
// A streamed answer sends every few characters as an event of its own, some 150 bytes: 16 MiB
// of events is several times the longest answer a model gives. Past it the rest is not read,
// so a runaway service fills neither the memory nor the window.
constexpr qint64 kMaxBodyBytes = 16 * 1024 * 1024;
const char *const kTooLongText = QT_TRANSLATE_NOOP("OpenAiApi", "The answer passed 16 MiB, so the rest was not read.");
// The body of a failed status is read only for the message in it, which comes first.
constexpr qint64 kMaxErrorBodyBytes = 64 * 1024;
// A finish reason is a word or two; more is shown only this far.
constexpr qsizetype kLongestReason = 40;

QString roleName(ChatMessage::Role role)
{
    return role == ChatMessage::Role::Assistant ? QStringLiteral("assistant") : QStringLiteral("user");
}

} // namespace

OpenAiApi::OpenAiApi(QNetworkAccessManager &network, QObject *parent)
    : ServiceClient(parent)
    , m_network(network)
{
}

OpenAiApi::~OpenAiApi()
{
    cancel();
}

void OpenAiApi::cancel()
{
    if (QNetworkReply *running = m_reply) {
        releaseReply();
        running->abort();
    }
}

// The text and thinking that came stay with the receiver.
void OpenAiApi::timedOut()
{
    if (!m_reply)
        return;
    qDebug() << "OpenAiApi => the request passed its time limit of" << timeLimit() << "ms";
    cancel();
    emit errorResponse(ServiceRequest::overtimeText());
}

QString OpenAiApi::cutShortText()
{
    return tr("The answer was cut short: the connection ended before it was complete.");
}

// The reason is the service's own word: shown as it came, but never a whole page of it.
QString OpenAiApi::endingNote(const ChatCompletionStream &stream)
{
    switch (stream.ending()) {
    case ChatCompletionStream::Ending::Whole:
        return {};
    case ChatCompletionStream::Ending::Length:
        return tr("The answer was cut short by the service's length limit.");
    case ChatCompletionStream::Ending::ContentFilter:
        return tr("The answer was cut short by the service's content filter.");
    case ChatCompletionStream::Ending::Other:
        return tr("The answer may be incomplete: the service ended it with the reason \"%1\".")
            .arg(stream.finishReason().left(kLongestReason));
    case ChatCompletionStream::Ending::Unsaid:
        return tr("The answer may be incomplete: the service ended it without saying it was finished.");
    case ChatCompletionStream::Ending::Open:
        break;
    }
    return cutShortText();
}

QByteArray OpenAiApi::requestBody(const ServiceSettings &settings, const QList<ChatMessage> &conversation)
{
    QJsonArray messages;
    if (!settings.instructions.isEmpty())
        messages.append(QJsonObject{{"role", "system"}, {"content", settings.instructions}});
    for (const ChatMessage &message : conversation)
        messages.append(QJsonObject{{"role", roleName(message.role)}, {"content", message.content}});
    QJsonObject body{{"model", settings.openAiModel}, {"stream", true}, {"messages", messages}};
    if (settings.temperature)
        body.insert(QLatin1String("temperature"), *settings.temperature);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

void OpenAiApi::send(const ServiceSettings &settings, const QList<ChatMessage> &conversation)
{
    const quint64 serial = ++m_requestSerial;
    // One request at a time: whatever the previous one still had to say is of no interest now.
    cancel();
    m_stream.reset();
    m_answered = false;
    m_bodyBytes = 0;
    m_endpoint = OpenAiEndpoint::url(settings.openAiBaseUrl, u"chat/completions");
    qDebug() << Q_FUNC_INFO << m_endpoint.toDisplayString(QUrl::RemoveUserInfo) << "model:" << settings.openAiModel
             << "messages:" << conversation.size() << "instructions:" << settings.instructions.size()
             << "temperature:" << settings.temperature.value_or(-1);

    const QString refusal = OpenAiEndpoint::refusal(m_endpoint, settings.openAiApiKey);
    if (!refusal.isEmpty()) {
        // Queued, so the caller hears of it after the call returns, as it does of every other outcome.
        QMetaObject::invokeMethod(
            this,
            [this, serial, refusal] {
                if (serial == m_requestSerial)
                    emit errorResponse(refusal);
            },
            Qt::QueuedConnection);
        return;
    }

    QNetworkRequest request = ServiceRequest::prepare(m_endpoint, transferTimeoutMs());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Accept", "text/event-stream");
    // Local servers take no key; an empty "Bearer " would only make some of them refuse.
    if (!settings.openAiApiKey.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + settings.openAiApiKey.toUtf8());

    m_reply = m_network.post(request, requestBody(settings, conversation));
    startClock();
    connect(m_reply, &QIODevice::readyRead, this, &OpenAiApi::readPiece);
    connect(m_reply, &QNetworkReply::finished, this, &OpenAiApi::replyFinished);
    ServiceRequest::keepWithinOrigin(m_reply, m_endpoint, this, [this] { refuseRedirect(); });
}

void OpenAiApi::readPiece()
{
    QByteArray piece = m_reply->readAll();
    qDebug() << "OpenAiApi => piece:" << piece.size() << "bytes";
    // The body of an error status is read for its message at the end, never shown as an answer.
    const bool failedStatus = ServiceRequest::httpStatus(*m_reply) >= 400;
    const qint64 limit = failedStatus ? kMaxErrorBodyBytes : kMaxBodyBytes;
    const bool tooLong = m_bodyBytes + piece.size() > limit;
    if (tooLong)
        piece.truncate(limit - m_bodyBytes);
    m_bodyBytes += piece.size();
    const QString text = m_stream.feed(piece);
    if (failedStatus) {
        if (tooLong)
            abandonLongReply();
        return;
    }
    passOnThinking();
    if (!text.isEmpty()) {
        m_answered = true;
        emit streamingResponse(text);
    }
    // Ended at once, without waiting for the body to end: the service has said all it will.
    if (m_stream.hasFailed())
        endWithError(m_stream.errorMessage().isEmpty() ? tr(kSilentErrorText) : m_stream.errorMessage());
    else if (m_stream.isClosed())
        endWithAnswer();
    else if (tooLong)
        abandonLongReply();
}

void OpenAiApi::passOnThinking()
{
    const QString thinking = m_stream.takeThinking();
    if (!thinking.isEmpty())
        emit streamingThinking(thinking);
}

// The part already shown stays; the rest is neither read nor waited for.
void OpenAiApi::abandonLongReply()
{
    qDebug() << "OpenAiApi => reply passed its limit, not read further";
    const int status = ServiceRequest::httpStatus(*m_reply);
    QString error = tr(kTooLongText);
    if (status == 401 || status == 403) {
        error = OpenAiEndpoint::keyErrorText(m_endpoint);
    } else if (status >= 400) {
        m_stream.finish();
        error = m_stream.errorMessage().isEmpty() ? ServiceRequest::statusWording(*m_reply) : m_stream.errorMessage();
    }
    QNetworkReply *abandoned = m_reply;
    releaseReply();
    abandoned->abort();
    emit errorResponse(error);
}

void OpenAiApi::replyFinished()
{
    const int status = ServiceRequest::httpStatus(*m_reply);
    qDebug() << "OpenAiApi => finished, status" << status << "error" << m_reply->error();
    const QString tail = m_stream.finish();
    if (status == 401 || status == 403) {
        endWithError(OpenAiEndpoint::keyErrorText(m_endpoint));
        return;
    }
    if (status >= 400) {
        endWithError(m_stream.errorMessage().isEmpty() ? m_reply->errorString() : m_stream.errorMessage());
        return;
    }
    passOnThinking();
    if (!tail.isEmpty()) {
        m_answered = true;
        emit streamingResponse(tail);
    }
    if (m_stream.hasFailed()) {
        endWithError(m_stream.errorMessage().isEmpty() ? tr(kSilentErrorText) : m_stream.errorMessage());
        return;
    }
    if (m_stream.isComplete()) {
        endWithAnswer();
        return;
    }
    // Our own aborts disconnect first, so a cancelled reply that still reports here was ended
    // by the transfer timeout.
    if (m_reply->error() == QNetworkReply::OperationCanceledError)
        endWithError(ServiceRequest::stalledText());
    else if (m_answered)
        endWithError(cutShortText());
    else if (m_reply->error() != QNetworkReply::NoError)
        endWithError(m_reply->errorString());
    else
        endWithError(QString()); // an empty body: the receiver's own words for no answer
}

// The key goes only where the request went: the reply ends before Qt sends anything to the
// new address.
void OpenAiApi::refuseRedirect()
{
    QNetworkReply *refused = m_reply;
    releaseReply();
    refused->abort();
    emit errorResponse(ServiceRequest::redirectRefusedText());
}

// Only a whole answer is an answer; the text of one the service ended otherwise stays with the
// receiver, with a word on why it is not whole. Released before the signal: a receiver may well
// start the next request from its slot.
void OpenAiApi::endWithAnswer()
{
    const QString note = endingNote(m_stream);
    if (!note.isEmpty()) {
        qDebug() << "OpenAiApi => the answer ended with reason" << m_stream.finishReason().left(kLongestReason);
        endWithError(note);
        return;
    }
    releaseReply();
    emit streamingResponseFinished(m_stream.completionId());
}

void OpenAiApi::endWithError(const QString &text)
{
    releaseReply();
    emit errorResponse(text);
}

// Cut loose first, so nothing the reply still delivers can produce a second final signal. A
// reply whose body is still ending goes when it has, so its connection can serve the next one.
void OpenAiApi::releaseReply()
{
    stopClock();
    QNetworkReply *reply = std::exchange(m_reply, nullptr);
    if (!reply)
        return;
    reply->disconnect(this);
    if (reply->isFinished())
        reply->deleteLater();
    else
        connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

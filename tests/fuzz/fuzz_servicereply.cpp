// SPDX-License-Identifier: MIT
// The service's reply through the client's own slots: a fuzzed status, headers and a body cut
// into pieces at fuzzed places, played out on a scripted reply, with or without a redirect first
// and a transfer error at the end. Whatever comes, exactly one final signal; an answer shows
// exactly what a decode of the whole body shows, also one that opens with "{"; nothing shows the
// token.
#include "FuzzCheck.h"
#include "ScriptedNetwork.h"
#include "api/QuillvaneApi.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>

namespace {

const QString kToken = QStringLiteral("qv-fuzz-token-0c7e");

// Takes the input apart from the front; past its end every byte reads as zero.
class Input
{
public:
    Input(const std::uint8_t *data, std::size_t size)
        : m_bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size))
    {
    }

    int byte() { return m_at < m_bytes.size() ? static_cast<uchar>(m_bytes.at(m_at++)) : 0; }
    QByteArray bytes(qsizetype count)
    {
        const QByteArray taken = m_bytes.mid(m_at, count);
        m_at += taken.size();
        return taken;
    }
    QByteArray rest() { return bytes(m_bytes.size()); }

private:
    QByteArray m_bytes;
    qsizetype m_at = 0;
};

struct Ending
{
    QNetworkReply::NetworkError error;
    const char *text;
};

// What Qt reports at the end of a reply: success, the transfer failures and the HTTP errors.
const Ending kEndings[] = {
    {QNetworkReply::NoError, ""},
    {QNetworkReply::RemoteHostClosedError, "Connection closed"},
    {QNetworkReply::OperationCanceledError, "Operation canceled"},
    {QNetworkReply::SslHandshakeFailedError, "SSL handshake failed"},
    {QNetworkReply::ProtocolFailure, "Error reading from the stream"},
    {QNetworkReply::InternalServerError, "Error transferring - server replied: Internal Server Error"},
    {QNetworkReply::ContentNotFoundError, "Error transferring - server replied: Not Found"},
    {QNetworkReply::AuthenticationRequiredError, "Host requires authentication"},
    {QNetworkReply::UnknownNetworkError, ""},
};

struct Observed
{
    int finals = 0;
    QString shown;
    QString error;
    bool finished = false;
    QString conversationId;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    // The client's traces are debug lines; the program's log drops them too.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static ScriptedNetwork network;
    Input input(data, size);
    const int status = ((input.byte() << 8) | input.byte()) % 1000;
    const int flags = input.byte();
    const QByteArray conversationId = input.bytes(input.byte() % 64);
    const QByteArray contentType = input.bytes(input.byte() % 48);
    const Ending ending = kEndings[input.byte() % std::size(kEndings)];
    QList<qsizetype> pieceSizes;
    for (int count = input.byte() % 16; count > 0; --count)
        pieceSizes.append(input.byte());
    const QByteArray body = input.rest();

    QuillvaneApi api(network);
    Observed seen;
    QObject::connect(&api, &QuillvaneApi::streamingResponse, &api, [&seen](const QString &text) {
        FuzzCheck::require(seen.finals == 0, "no piece after the final signal");
        seen.shown += text;
    });
    QObject::connect(&api, &QuillvaneApi::streamingResponseFinished, &api, [&seen](const QString &id) {
        ++seen.finals;
        seen.finished = true;
        seen.conversationId = id;
    });
    QObject::connect(&api, &QuillvaneApi::errorResponse, &api, [&seen](const QString &error) {
        ++seen.finals;
        seen.error = error;
    });
    QObject::connect(
        &api, &QuillvaneApi::successResponse, &api, [&seen](const QString &, const QString &) { ++seen.finals; });

    api.runApiCall(QStringLiteral("fuzzed"), kToken);
    QPointer<ScriptedReply> reply = network.lastReply();
    FuzzCheck::require(reply, "the request was made");

    bool whole = true;
    if (flags & 1) {
        reply->redirect(flags & 2 ? QUrl(QStringLiteral("/api/v2/elsewhere"))
                                  : QUrl(QStringLiteral("https://other.example/api/v2/search")));
        whole = reply && !reply->wasAborted();
    }
    if (whole) {
        QList<QPair<QByteArray, QByteArray>> headers;
        if (flags & 4)
            headers.append({"X-Conversation-ID", conversationId});
        if (flags & 8)
            headers.append({"Content-Type", contentType});
        reply->respond(status, headers);
        qsizetype at = 0;
        for (const qsizetype pieceSize : pieceSizes) {
            reply->deliver(QByteArrayView(body).sliced(at, qMin(pieceSize, body.size() - at)));
            at += qMin(pieceSize, body.size() - at);
        }
        reply->deliver(QByteArrayView(body).sliced(at));
        reply->finish(ending.error, QString::fromLatin1(ending.text));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    FuzzCheck::require(seen.finals == 1, "exactly one final signal");
    FuzzCheck::require(!seen.error.contains(kToken), "no error text shows the token");
    // A body that opens with "{" is the service's own JSON when it is sent as JSON or is an
    // object with an "error" member; any other body of a successful reply is the answer.
    const QByteArray mediaType = contentType.split(';').constFirst().trimmed().toLower();
    const bool sentAsJson = (flags & 8) && mediaType == "application/json";
    const QJsonDocument document = QJsonDocument::fromJson(QString::fromUtf8(body).toUtf8());
    const bool errorObject = document.isObject() && document.object().contains(QLatin1String("error"));
    qsizetype opening = 0;
    while (opening < body.size() && QByteArray(" \t\r\n").contains(body.at(opening)))
        ++opening;
    const bool serviceJson = opening < body.size() && body.at(opening) == '{' && (sentAsJson || errorObject);
    const bool streamed = whole && status < 400 && !serviceJson;
    FuzzCheck::requireEqual(seen.shown, streamed ? QString::fromUtf8(body) : QString(),
        "a streamed answer shows the whole body as one decode reads it, anything else shows nothing");
    if (seen.finished)
        FuzzCheck::requireEqual(seen.conversationId, flags & 4 ? QString::fromUtf8(conversationId) : QString(),
            "the conversation is the one the reply names");
    return 0;
}

// SPDX-License-Identifier: MIT
#include "LocalAssistantService.h"

#include "LocalServiceConnection.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslSocket>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

namespace {

const QByteArray kJson("application/json");
const QByteArray kHtml("text/html; charset=utf-8");
const QByteArray kEventStream("text/event-stream");
constexpr int kSlowPauseMs = 1500;
// A service that keeps a request alive with a little now and then, never the end.
constexpr int kTricklePauseMs = 1000;
constexpr qsizetype kChoppedPieceBytes = 7;
constexpr int kChoppedPauseMs = 5;
constexpr qsizetype kHugePieceBytes = 64 * 1024;
constexpr qsizetype kHugeBodyBytes = 64 * 1024 * 1024;

// One 64 KiB piece repeated: the list shares its bytes, so the service holds 64 KiB, not 64 MiB.
QList<QByteArray> hugeBody(char filler)
{
    QByteArray piece(kHugePieceBytes, filler);
    for (qsizetype i = 1023; i < piece.size(); i += 1024)
        piece[i] = '\n';
    return QList<QByteArray>(kHugeBodyBytes / kHugePieceBytes, piece);
}

// Whitespace collapsed so the echo stays on one line; long prompts are shortened.
QString summaryOf(const QString &prompt)
{
    const QString simplified = prompt.simplified();
    return simplified.size() <= 60 ? simplified : simplified.left(60) + QChar(0x2026);
}

QList<QByteArray> answerPieces(const QString &prompt)
{
    const qsizetype lines = prompt.isEmpty() ? 0 : prompt.count(QLatin1Char('\n')) + 1;
    return {
        QByteArrayLiteral("Local development answer, not the real assistant.\n"),
        QStringLiteral("You sent: \u201C%1\u201D\n").arg(summaryOf(prompt)).toUtf8(),
        QStringLiteral("Characters: %1, lines: %2.").arg(prompt.size()).arg(lines).toUtf8(),
    };
}

// Text up to bytes, in pieces of kBulkPieceBytes: a long answer as a model writes one, or the
// same sentences on one line.
QList<QByteArray> bulkPieces(qsizetype bytes, LocalAssistantService::BulkShape shape)
{
    const QByteArray end = shape == LocalAssistantService::BulkShape::Lines ? "\n" : " ";
    QByteArray text;
    text.reserve(bytes + 128);
    for (int line = 1; text.size() < bytes; ++line)
        text += "Line " + QByteArray::number(line)
            + " of a long local answer: the quick brown fox jumps over the lazy dog." + end;
    text.truncate(bytes);
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < text.size(); at += LocalAssistantService::kBulkPieceBytes)
        pieces.append(text.mid(at, LocalAssistantService::kBulkPieceBytes));
    return pieces;
}

LocalServiceReply streamedReply(int status, const QByteArray &contentType, QList<QByteArray> pieces)
{
    LocalServiceReply reply;
    reply.status = status;
    reply.contentType = contentType;
    reply.pieces = std::move(pieces);
    return reply;
}

LocalServiceReply jsonReply(int status, QList<QByteArray> pieces)
{
    return streamedReply(status, kJson, std::move(pieces));
}

LocalServiceReply page(int status, const QString &title, const QString &body)
{
    LocalServiceReply reply;
    reply.status = status;
    reply.contentType = kHtml;
    reply.streamed = false;
    const QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>%1</title>\n"
        "<style>body{font-family:sans-serif;background:#19232d;color:#dfe1e2;max-width:48em;margin:2em auto;"
        "padding:0 1em}pre{white-space:pre-wrap;background:#26323e;padding:1em;border-radius:4px}"
        "footer{margin-top:2em;color:#9da9b5;font-size:small}</style></head>\n<body>\n%2\n"
        "<footer>Served by quillvane-local-service, a development stand-in, not the real assistant.</footer>\n"
        "</body></html>\n")
                             .arg(title.toHtmlEscaped(), body);
    reply.pieces = {html.toUtf8()};
    return reply;
}

LocalServiceReply plainReply(int status, const QByteArray &text)
{
    LocalServiceReply reply;
    reply.status = status;
    reply.streamed = false;
    reply.pieces = {text};
    return reply;
}

QByteArray openAiError(const char *message, const char *type, const char *code)
{
    const QJsonObject error{{"message", QLatin1String(message)}, {"type", QLatin1String(type)},
        {"code", code ? QJsonValue(QLatin1String(code)) : QJsonValue()}};
    return QJsonDocument(QJsonObject{{"error", error}}).toJson(QJsonDocument::Compact);
}

LocalServiceReply openAiErrorReply(int status, const char *message, const char *type, const char *code)
{
    LocalServiceReply reply = plainReply(status, openAiError(message, type, code));
    reply.contentType = kJson;
    return reply;
}

// The last message's text (the newest prompt), however the conversation before it went.
QString lastUserText(const QJsonArray &messages)
{
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const QJsonObject message = messages.at(i).toObject();
        if (message.value("role").toString() == QLatin1String("user"))
            return message.value("content").toString();
    }
    return {};
}

QStringList openAiAnswerPieces(const QJsonObject &request)
{
    const QJsonArray messages = request.value("messages").toArray();
    return {
        QStringLiteral("Local development answer, not a real model.\n"),
        QStringLiteral("You sent: \u201C%1\u201D\n").arg(summaryOf(lastUserText(messages))),
        QStringLiteral("Model: %1, messages: %2.").arg(request.value("model").toString()).arg(messages.size()),
    };
}

QJsonObject chunk(const QJsonObject &request, const QJsonObject &delta, const QJsonValue &finishReason)
{
    return QJsonObject{{"id", "chatcmpl-local"}, {"object", "chat.completion.chunk"}, {"created", 1767225600},
        {"model", request.value("model")},
        {"choices", QJsonArray{QJsonObject{{"index", 0}, {"delta", delta}, {"finish_reason", finishReason}}}}};
}

QByteArray sseEvent(const QJsonObject &data, const char *lineEnd = "\n")
{
    return "data: " + QJsonDocument(data).toJson(QJsonDocument::Compact) + lineEnd + lineEnd;
}

// Role first, then the text delta by delta, a finish reason, and [DONE], as hosted services send it.
QList<QByteArray> answerEvents(const QJsonObject &request, const QStringList &pieces, const char *lineEnd = "\n",
    const QJsonValue &finishReason = QStringLiteral("stop"))
{
    QList<QByteArray> events{sseEvent(chunk(request, {{"role", "assistant"}, {"content", ""}}, QJsonValue()), lineEnd)};
    for (const QString &piece : pieces)
        events.append(sseEvent(chunk(request, {{"content", piece}}, QJsonValue()), lineEnd));
    if (!finishReason.isNull())
        events.append(sseEvent(chunk(request, {}, finishReason), lineEnd));
    events.append(QByteArray("data: [DONE]") + lineEnd + lineEnd);
    return events;
}

// The thinking in three deltas, the way reasoning models stream it.
QStringList thinkingPieces()
{
    return {QStringLiteral("The user wants the text "), QStringLiteral("handled. Keep it short, "),
        QStringLiteral("and answer in its language.")};
}

// Role first, the thinking in reasoning_content deltas, then the answer's deltas, "stop" and [DONE].
QList<QByteArray> reasoningEvents(const QJsonObject &request, const QStringList &pieces)
{
    QList<QByteArray> events = answerEvents(request, pieces);
    qsizetype at = 1;
    for (const QString &piece : thinkingPieces()) {
        const QJsonObject delta{{"content", QJsonValue()}, {"reasoning_content", piece}};
        events.insert(at++, sseEvent(chunk(request, delta, QJsonValue())));
    }
    return events;
}

// The bytes in two pieces cut in the middle, inside a character as often as not. No piece is
// empty: an empty chunk would end the body.
QList<QByteArray> halves(const QByteArray &bytes)
{
    QList<QByteArray> pieces{bytes.first(bytes.size() / 2), bytes.sliced(bytes.size() / 2)};
    pieces.removeAll(QByteArray());
    return pieces;
}

// The same events over and over, some 64 KiB of them in each piece: the list holds one copy of
// the piece, however long the body.
QList<QByteArray> hugeEvents(const QJsonObject &request)
{
    const QByteArray event = sseEvent(chunk(request, {{"content", QString(1024, QLatin1Char('a'))}}, QJsonValue()));
    const QByteArray piece = event.repeated(kHugePieceBytes / event.size());
    return QList<QByteArray>(kHugeBodyBytes / piece.size(), piece);
}

// A data line that goes on for 64 MiB without ending.
QList<QByteArray> hugeEvent()
{
    QList<QByteArray> pieces{QByteArray(R"(data: {"choices":[{"index":0,"delta":{"content":")")};
    pieces.append(QList<QByteArray>(kHugeBodyBytes / kHugePieceBytes, QByteArray(kHugePieceBytes, 'a')));
    return pieces;
}

QList<QByteArray> chopped(const QByteArray &bytes, qsizetype size)
{
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < bytes.size(); at += size)
        pieces.append(bytes.mid(at, size));
    return pieces;
}

} // namespace

QString LocalAssistantService::answerFor(const QString &prompt)
{
    return QString::fromUtf8(answerPieces(prompt).join());
}

const QList<LocalAssistantService::ModeInfo> &LocalAssistantService::modes()
{
    static const QList<ModeInfo> list = {
        {Mode::Answer, "answer", "200, an answer built from the prompt in three streamed pieces (default)"},
        {Mode::Slow, "slow", "as answer, with 1.5 s between pieces"},
        {Mode::Empty, "empty", "200 with an empty body"},
        {Mode::EmptyWithoutId, "empty-without-id", "200 with an empty body and no X-Conversation-ID"},
        {Mode::AnswerWithoutId, "answer-without-id", "as answer, without X-Conversation-ID"},
        {Mode::BraceAnswer, "brace-answer", "200, a text answer whose first byte is \"{\""},
        {Mode::BraceLater, "brace-later", "200, a text answer with a later piece beginning with \"{\""},
        {Mode::BraceJson, "brace-json", "200, a text/plain answer that is a JSON object: {\"name\": \"x\"}"},
        {Mode::PlainJsonError, "plain-json-error", "200, JSON {\"error\": \"...\"} sent as text/plain"},
        {Mode::Echo, "echo", "200, the prompt itself as the answer, its bytes cut in the middle"},
        {Mode::SplitUtf8, "split-utf8", "200, multi-byte characters split across pieces"},
        {Mode::TruncatedUtf8, "truncated-utf8", "200, an answer whose last character is cut short"},
        {Mode::Cut, "cut", "two pieces of the answer, then the connection closes mid-body"},
        {Mode::Reset, "reset", "two pieces of the answer, then the connection is reset (TCP RST)"},
        {Mode::HugeAnswer, "huge-answer", "200, a 64 MiB answer in 64 KiB pieces, as fast as the client reads"},
        {Mode::HugeErrorText, "huge-error-text", "500, a 64 MiB plain-text body in 64 KiB pieces"},
        {Mode::InvalidUtf8, "invalid-utf8", "200, an answer with bytes that are not UTF-8 (Latin-1)"},
        {Mode::JsonError, "json-error", "200, JSON {\"error\": \"...\"} in two pieces, the first ending in \"}\""},
        {Mode::JsonErrorEmpty, "json-error-empty", "200, JSON {\"error\": \"\"}"},
        {Mode::JsonErrorNull, "json-error-null", "200, JSON {\"error\": null}"},
        {Mode::JsonErrorNumber, "json-error-number", "200, JSON {\"error\": 42}"},
        {Mode::JsonWithoutError, "json-without-error", "200, JSON object without \"error\""},
        {Mode::Unauthorized, "unauthorized", "401 with a JSON \"error\" body, whatever the token"},
        {Mode::UnauthorizedEmpty, "unauthorized-empty", "401 with an empty body, whatever the token"},
        {Mode::ServerErrorJson, "server-error-json", "500 with a JSON \"error\" body"},
        {Mode::ServerErrorText, "server-error-text", "500 with a plain-text body"},
        {Mode::ServerErrorLines, "server-error-lines", "503 with a short plain-text body of several lines"},
        {Mode::ServerErrorLongText, "server-error-long-text", "500 with a plain-text body over 200 characters"},
        {Mode::ServerErrorJsonWithoutError, "server-error-json-without-error",
            "500 with a JSON body without \"error\""},
        {Mode::BadGatewayHtml, "bad-gateway-html", "502 with a proxy's HTML page in streamed pieces"},
        {Mode::Stall, "stall", "200, the first piece of an answer, then silence with the connection open"},
        {Mode::Trickle, "trickle", "200, the first piece of an answer, then \".\" every second, never ending"},
        {Mode::Redirect, "redirect",
            "a redirect (--redirect-status, default 307) to --redirect-to (default /api/v2/redirected, "
            "where this service answers)"},
    };
    return list;
}

std::optional<LocalAssistantService::Mode> LocalAssistantService::modeFromName(const QString &name)
{
    for (const ModeInfo &info : modes()) {
        if (name == QLatin1String(info.name))
            return info.mode;
    }
    return std::nullopt;
}

const QList<LocalAssistantService::OpenAiModeInfo> &LocalAssistantService::openAiModes()
{
    static const QList<OpenAiModeInfo> list = {
        {OpenAiMode::Answer, "answer", "an answer built from the messages in streamed events, then [DONE] (default)"},
        {OpenAiMode::Slow, "slow", "as answer, with 1.5 s between events"},
        {OpenAiMode::Chopped, "chopped",
            "as answer with CR LF line ends and multi-byte characters, its bytes cut every 7 bytes"},
        {OpenAiMode::Unauthorized, "unauthorized", "401 with an OpenAI error object, whatever the key"},
        {OpenAiMode::ServerError, "server-error", "500 with an OpenAI error object"},
        {OpenAiMode::ErrorEvent, "error-event", "the first piece of the answer, then an error object as an event"},
        {OpenAiMode::Cut, "cut", "the first pieces of the answer, then the connection closes mid-body"},
        {OpenAiMode::Unfinished, "unfinished", "the answer, then the body ends without a finish reason or [DONE]"},
        {OpenAiMode::Length, "length", "the answer, then the finish reason \"length\" and [DONE]"},
        {OpenAiMode::ContentFilter, "content-filter",
            "the answer, then the finish reason \"content_filter\" and [DONE]"},
        {OpenAiMode::WithoutReason, "without-reason", "the answer, then [DONE] with no finish reason before it"},
        {OpenAiMode::Echo, "echo", "as answer, the text being the last user message itself"},
        {OpenAiMode::HugeAnswer, "huge-answer",
            "64 MiB of events of 1 KiB of text each (and a 64 MiB list of models), as fast as the client reads"},
        {OpenAiMode::HugeEvent, "huge-event", "one event of 64 MiB that never ends its line"},
        {OpenAiMode::HugeError, "huge-error", "500 with a 64 MiB body"},
        {OpenAiMode::ThinkTags, "think-tags",
            "as answer, the content opening with a reasoning model's thinking in <think>...</think>"},
        {OpenAiMode::ReasoningContent, "reasoning-content",
            "as answer, after a reasoning model's thinking in reasoning_content deltas"},
        {OpenAiMode::ThinkingOnly, "thinking-only", "a <think> never closed: thinking and no answer, then stop"},
        {OpenAiMode::Trickle, "trickle", "a reasoning_content delta of thinking every second, never ending"},
    };
    return list;
}

std::optional<LocalAssistantService::OpenAiMode> LocalAssistantService::openAiModeFromName(const QString &name)
{
    for (const OpenAiModeInfo &info : openAiModes()) {
        if (name == QLatin1String(info.name))
            return info.mode;
    }
    return std::nullopt;
}

QString LocalAssistantService::openAiAnswerFor(const QJsonObject &request)
{
    return openAiAnswerPieces(request).join(QString());
}

QString LocalAssistantService::openAiThinking()
{
    return thinkingPieces().join(QString());
}

QStringList LocalAssistantService::openAiModels()
{
    return {QStringLiteral("local-small"), QStringLiteral("local-large")};
}

LocalAssistantService::LocalAssistantService(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] { acceptConnections(m_server); });
    m_server.setConnectionCounted([this] {
        ++m_connectionCount;
        emit statisticsChanged();
    });
    connect(
        &m_plainServer, &QTcpServer::pendingConnectionAvailable, this, [this] { acceptConnections(m_plainServer); });
}

LocalAssistantService::~LocalAssistantService() = default;

void LocalAssistantService::setToken(const QString &token)
{
    m_token = token;
}

void LocalAssistantService::setMode(Mode mode)
{
    m_mode = mode;
}

void LocalAssistantService::setOpenAiMode(OpenAiMode mode)
{
    m_openAiMode = mode;
}

void LocalAssistantService::setOpenAiKey(const QString &key)
{
    m_openAiKey = key;
}

void LocalAssistantService::setPlainHttp(bool on)
{
    m_plainHttp = on;
}

void LocalAssistantService::setPauseMs(int pauseMs)
{
    m_pauseMs = qMax(0, pauseMs);
}

void LocalAssistantService::setAnswerBytes(qsizetype bytes)
{
    m_answerBytes = qMax<qsizetype>(0, bytes);
}

void LocalAssistantService::setBulkShape(BulkShape shape)
{
    m_bulkShape = shape;
}

void LocalAssistantService::setKeepAlive(bool on)
{
    m_keepAlive = on;
}

void LocalAssistantService::setHandshakeDelay(int milliseconds)
{
    m_server.setHandshakeDelay(milliseconds);
}

QString LocalAssistantService::statistics() const
{
    return QStringLiteral("connections=%1 handshakes=%2 requests=%3")
        .arg(m_connectionCount)
        .arg(m_handshakeCount)
        .arg(m_requests.size());
}

void LocalAssistantService::setManualPacing(bool on)
{
    m_manualPacing = on;
}

void LocalAssistantService::setRedirect(int status, const QByteArray &location)
{
    m_redirectStatus = status;
    m_redirectLocation = location;
}

void LocalAssistantService::releaseNextPiece()
{
    const auto connections = findChildren<LocalServiceConnection *>(Qt::FindDirectChildrenOnly);
    for (LocalServiceConnection *connection : connections)
        connection->release();
}

bool LocalAssistantService::useCertificateFiles(const QString &certificatePath, const QString &keyPath)
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(certificatePath, QSsl::Pem);
    QFile keyFile(keyPath);
    if (certificates.isEmpty() || !keyFile.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Cannot read the certificate %1 or the key %2").arg(certificatePath, keyPath);
        return false;
    }
    const QByteArray keyData = keyFile.readAll();
    QSslKey key(keyData, QSsl::Rsa);
    if (key.isNull())
        key = QSslKey(keyData, QSsl::Ec);
    if (key.isNull()) {
        m_error = QStringLiteral("%1 holds no unencrypted RSA or EC private key in PEM form").arg(keyPath);
        return false;
    }
    m_certificate = certificates.first();
    m_key = key;
    m_certificatePath = certificatePath;
    return true;
}

void LocalAssistantService::useCertificateOf(const LocalAssistantService &other)
{
    m_certificate = other.m_certificate;
    m_key = other.m_key;
    m_certificatePath = other.m_certificatePath;
}

bool LocalAssistantService::makeThrowawayCertificate()
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        m_error = QStringLiteral("The openssl program is not on PATH; it makes the throwaway certificate");
        return false;
    }
    m_certificateDir = std::make_unique<QTemporaryDir>();
    if (!m_certificateDir->isValid()) {
        m_error = QStringLiteral("Cannot create a temporary folder: %1").arg(m_certificateDir->errorString());
        return false;
    }
    const QString certificatePath = m_certificateDir->filePath(QStringLiteral("localhost-cert.pem"));
    const QString keyPath = m_certificateDir->filePath(QStringLiteral("localhost-key.pem"));
    QProcess process;
    process.start(openssl,
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
            QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
            QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
            QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"), QStringLiteral("-keyout"), keyPath,
            QStringLiteral("-out"), certificatePath});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = QStringLiteral("openssl could not make a certificate: %1")
                      .arg(QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
        return false;
    }
    return useCertificateFiles(certificatePath, keyPath);
}

bool LocalAssistantService::start(quint16 port)
{
    if (m_plainHttp) {
        if (!m_plainServer.listen(QHostAddress::LocalHost, port)) {
            m_error = QStringLiteral("Cannot listen on 127.0.0.1:%1: %2").arg(port).arg(m_plainServer.errorString());
            return false;
        }
        return true;
    }
    if (m_certificate.isNull() && !makeThrowawayCertificate())
        return false;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(m_certificate);
    configuration.setPrivateKey(m_key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone); // no client certificates
    m_server.setSslConfiguration(configuration);
    if (!m_server.listen(QHostAddress::LocalHost, port)) {
        m_error = QStringLiteral("Cannot listen on 127.0.0.1:%1: %2").arg(port).arg(m_server.errorString());
        return false;
    }
    return true;
}

quint16 LocalAssistantService::port() const
{
    return m_plainHttp ? m_plainServer.serverPort() : m_server.serverPort();
}

QString LocalAssistantService::serviceDomain() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

QString LocalAssistantService::chatUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1/").arg(port());
}

QString LocalAssistantService::openAiBaseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2/v1").arg(m_plainHttp ? "http" : "https").arg(port());
}

void LocalAssistantService::acceptConnections(QTcpServer &server)
{
    while (QTcpSocket *socket = server.nextPendingConnection()) {
        // A TLS connection is handed over once its handshake is done; it was counted on arrival.
        if (m_plainHttp)
            ++m_connectionCount;
        else
            ++m_handshakeCount;
        emit statisticsChanged();
        auto *connection = new LocalServiceConnection(
            socket, [this](const LocalServiceRequest &request) { return handle(request); }, m_keepAlive, this);
        connect(connection, &LocalServiceConnection::replyAbandoned, this, &LocalAssistantService::replyAbandoned);
    }
}

LocalServiceReply LocalAssistantService::handle(const LocalServiceRequest &request)
{
    m_requests.append(request);
    emit requestReceived(request);
    emit statisticsChanged();

    LocalServiceReply reply;
    if (request.path() == "/api/v2/search")
        reply = request.method == "POST" ? search(request) : plainReply(405, "Use POST.\n");
    else if (request.path() == kRedirectedPath)
        reply = request.method == "POST" || request.method == "GET" ? search(request) : plainReply(405, "Use POST.\n");
    else if (request.path() == "/")
        reply = request.method == "GET" ? chatPage(request) : plainReply(405, "Use GET.\n");
    else if (request.path() == "/v1/chat/completions")
        reply = request.method == "POST" ? chatCompletions(request) : plainReply(405, "Use POST.\n");
    else if (request.path() == "/v1/models")
        reply = request.method == "GET" ? models(request) : plainReply(405, "Use GET.\n");
    else
        reply = plainReply(404, "Not found.\n");

    reply.paced = reply.streamed && m_manualPacing;
    if (!reply.conversationId.isEmpty()) {
        m_lastConversationId = reply.conversationId;
        m_conversations.insert(reply.conversationId, {request.prompt(), QString::fromUtf8(reply.pieces.join())});
    }
    return reply;
}

LocalServiceReply LocalAssistantService::search(const LocalServiceRequest &request)
{
    const bool unauthorizedMode = m_mode == Mode::Unauthorized || m_mode == Mode::UnauthorizedEmpty;
    if (!unauthorizedMode && request.header("Authorization") != "Bearer " + m_token.toUtf8())
        return jsonReply(401, {QByteArrayLiteral("{\"error\": \"Missing or invalid API token.\"}")});
    // Where a redirect lands the service answers, so a followed redirect ends in an answer.
    if (m_mode == Mode::Redirect) {
        if (request.path() == kRedirectedPath)
            return replyForMode(Mode::Answer, request.prompt());
        LocalServiceReply reply = plainReply(m_redirectStatus, QByteArray());
        reply.location = m_redirectLocation;
        return reply;
    }
    return replyForMode(m_mode, request.prompt());
}

LocalServiceReply LocalAssistantService::replyForMode(Mode mode, const QString &prompt) const
{
    LocalServiceReply reply;
    reply.pauseMs = m_pauseMs;
    reply.conversationId = QStringLiteral("local-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    switch (mode) {
    case Mode::Answer:
    case Mode::Redirect:
        reply.pieces = m_answerBytes > 0 ? bulkPieces(m_answerBytes, m_bulkShape) : answerPieces(prompt);
        break;
    case Mode::Slow:
        reply.pieces = answerPieces(prompt);
        reply.pauseMs = kSlowPauseMs;
        break;
    case Mode::Empty:
        break;
    case Mode::EmptyWithoutId:
        reply.conversationId.clear();
        break;
    case Mode::AnswerWithoutId:
        reply.pieces = answerPieces(prompt);
        reply.conversationId.clear();
        break;
    case Mode::BraceAnswer:
        reply.pieces = {"{ int x = 1; }", " is a block of C."};
        break;
    case Mode::BraceLater:
        reply.pieces = {"Here is the code: ", "{ return 0; }", " and nothing else."};
        break;
    case Mode::BraceJson:
        reply.pieces = {"{\"name\": ", "\"x\"}"};
        break;
    case Mode::PlainJsonError:
        reply.pieces = {"{\"error\": \"Daily limit reached", ", please wait until tomorrow.\"}"};
        break;
    case Mode::Echo:
        reply.pieces = halves(prompt.toUtf8());
        break;
    case Mode::SplitUtf8:
        // "Café au lait 🍵 ready." with "é" cut after its first byte and "🍵" spread over three pieces.
        reply.pieces = {"Caf\xC3", "\xA9 au lait \xF0\x9F", "\x8D", "\xB5 ready."};
        break;
    case Mode::TruncatedUtf8:
        reply.pieces = {"Almost caf", "\xC3"};
        break;
    case Mode::Cut:
        reply.pieces = answerPieces(prompt).mid(0, 2);
        reply.cutAfterPieces = true;
        break;
    case Mode::Stall:
        reply.pieces = answerPieces(prompt).mid(0, 1);
        reply.stallAfterPieces = true;
        break;
    case Mode::Trickle:
        reply.pieces = answerPieces(prompt).mid(0, 1);
        reply.trickle = ".";
        reply.pauseMs = kTricklePauseMs;
        break;
    case Mode::Reset:
        reply.pieces = answerPieces(prompt).mid(0, 2);
        reply.resetAfterPieces = true;
        break;
    case Mode::HugeAnswer:
        reply.pieces = hugeBody('a');
        reply.pauseMs = 0;
        // No conversation to keep: it would hold all 64 MiB.
        reply.conversationId.clear();
        break;
    case Mode::HugeErrorText: {
        LocalServiceReply error = streamedReply(500, "text/plain; charset=utf-8", hugeBody('e'));
        error.pauseMs = 0;
        return error;
    }
    case Mode::InvalidUtf8:
        // "Café crème" as Latin-1: é and è are single bytes that UTF-8 has no place for.
        reply.pieces = {"Caf\xE9 cr\xE8me, ", "sent as Latin-1."};
        break;
    case Mode::JsonError:
        return jsonReply(200, {"{\"error\": \"Daily limit {5}", " reached, please wait until tomorrow.\"}"});
    case Mode::JsonErrorEmpty:
        return jsonReply(200, {"{\"error\": \"\"}"});
    case Mode::JsonErrorNull:
        return jsonReply(200, {"{\"error\": null}"});
    case Mode::JsonErrorNumber:
        return jsonReply(200, {"{\"error\": 42}"});
    case Mode::JsonWithoutError:
        return jsonReply(200, {"{\"message\": \"no error member here\"}"});
    case Mode::Unauthorized:
        return jsonReply(401, {"{\"error\": \"Token revoked.\"}"});
    case Mode::UnauthorizedEmpty:
        return jsonReply(401, {});
    case Mode::ServerErrorJson:
        return jsonReply(500, {"{\"error\": \"The local service failed on purpose.\"}"});
    case Mode::ServerErrorText:
        return plainReply(500, "Internal failure in the local service.");
    case Mode::ServerErrorLines:
        return plainReply(503, "The local service is down for maintenance.\r\nPlease try again in ten minutes.\n");
    case Mode::ServerErrorLongText:
        return plainReply(500, "Internal failure in the local service: " + QByteArray(200, 'x'));
    case Mode::ServerErrorJsonWithoutError:
        return jsonReply(500, {"{\"message\": \"no error member here\"}"});
    case Mode::BadGatewayHtml:
        // The page a reverse proxy sends when the service behind it is gone.
        return streamedReply(502, kHtml,
            {"<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n",
                "<body>\r\n<center><h1>502 Bad Gateway</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n"
                "</html>\r\n"});
    }
    return reply;
}

LocalServiceReply LocalAssistantService::chatPage(const LocalServiceRequest &request) const
{
    const QUrlQuery query(QUrl::fromEncoded("https://localhost" + request.target));
    const QString id = query.queryItemValue(QStringLiteral("c"), QUrl::FullyDecoded);
    const auto conversation = m_conversations.constFind(id);
    if (id.isEmpty() || conversation == m_conversations.cend()) {
        return page(404, QStringLiteral("Unknown conversation"),
            QStringLiteral("<h1>Unknown conversation</h1>\n<p>This local service knows no conversation "
                           "\u201C%1\u201D.</p>")
                .arg(id.toHtmlEscaped()));
    }
    return page(200, QStringLiteral("Conversation %1").arg(id),
        QStringLiteral("<h1>Conversation</h1>\n<p>%1</p>\n<h2>Prompt</h2>\n<pre>%2</pre>\n"
                       "<h2>Answer</h2>\n<pre>%3</pre>")
            .arg(id.toHtmlEscaped(), conversation->prompt.toHtmlEscaped(), conversation->answer.toHtmlEscaped()));
}

// What both /v1 endpoints answer before anything else: a wrong key, or the error mode chosen.
std::optional<LocalServiceReply> LocalAssistantService::openAiRefusal(const LocalServiceRequest &request) const
{
    if (m_openAiMode == OpenAiMode::Unauthorized
        || (!m_openAiKey.isEmpty() && request.header("Authorization") != "Bearer " + m_openAiKey.toUtf8()))
        return openAiErrorReply(401, "Incorrect API key provided.", "invalid_request_error", "invalid_api_key");
    if (m_openAiMode == OpenAiMode::ServerError)
        return openAiErrorReply(500, "The local model failed on purpose.", "server_error", nullptr);
    return std::nullopt;
}

LocalServiceReply LocalAssistantService::models(const LocalServiceRequest &request) const
{
    if (const auto refusal = openAiRefusal(request))
        return *refusal;
    if (m_openAiMode == OpenAiMode::HugeAnswer) {
        LocalServiceReply huge = streamedReply(200, kJson, hugeBody(' '));
        huge.pauseMs = 0;
        return huge;
    }
    QJsonArray data;
    for (const QString &id : openAiModels())
        data.append(QJsonObject{{"id", id}, {"object", "model"}, {"owned_by", "quillvane-local-service"}});
    LocalServiceReply reply = plainReply(200, QJsonDocument(QJsonObject{{"object", "list"}, {"data", data}}).toJson());
    reply.contentType = kJson;
    return reply;
}

LocalServiceReply LocalAssistantService::chatCompletions(const LocalServiceRequest &request) const
{
    if (const auto refusal = openAiRefusal(request))
        return *refusal;
    const QJsonObject body = request.json();
    if (!body.value("messages").isArray() || body.value("messages").toArray().isEmpty())
        return openAiErrorReply(400, "The request needs a JSON body with a non-empty \"messages\" array.",
            "invalid_request_error", nullptr);
    const QStringList pieces = openAiAnswerPieces(body);
    if (body.value("stream") != QJsonValue(true)) {
        const QJsonObject message{{"role", "assistant"}, {"content", pieces.join(QString())}};
        const QJsonObject whole{{"id", "chatcmpl-local"}, {"object", "chat.completion"}, {"model", body.value("model")},
            {"choices", QJsonArray{QJsonObject{{"index", 0}, {"message", message}, {"finish_reason", "stop"}}}}};
        LocalServiceReply reply = plainReply(200, QJsonDocument(whole).toJson(QJsonDocument::Compact));
        reply.contentType = kJson;
        return reply;
    }

    LocalServiceReply reply = streamedReply(200, kEventStream, answerEvents(body, pieces));
    reply.pauseMs = m_pauseMs;
    switch (m_openAiMode) {
    case OpenAiMode::Answer:
    case OpenAiMode::Unauthorized:
    case OpenAiMode::ServerError:
        break;
    case OpenAiMode::Slow:
        reply.pauseMs = kSlowPauseMs;
        break;
    case OpenAiMode::Chopped:
        // "Café 🍵" in every piece of text, and every line cut somewhere, some inside a character.
        reply.pieces = chopped(
            answerEvents(body,
                {pieces.value(0), QStringLiteral("Caf\u00E9 \U0001F375 "), pieces.value(1), pieces.value(2)}, "\r\n")
                .join(),
            kChoppedPieceBytes);
        reply.pauseMs = kChoppedPauseMs;
        break;
    case OpenAiMode::ErrorEvent:
        reply.pieces = reply.pieces.mid(0, 2) << sseEvent(QJsonDocument::fromJson(
                           openAiError("The local model stopped on purpose.", "server_error", nullptr))
                                                              .object());
        break;
    case OpenAiMode::Cut:
        reply.pieces = reply.pieces.mid(0, 3);
        reply.cutAfterPieces = true;
        break;
    case OpenAiMode::Unfinished:
        reply.pieces = reply.pieces.mid(0, 1 + pieces.size());
        break;
    case OpenAiMode::Length:
        reply.pieces = answerEvents(body, pieces, "\n", QStringLiteral("length"));
        break;
    case OpenAiMode::ContentFilter:
        reply.pieces = answerEvents(body, pieces, "\n", QStringLiteral("content_filter"));
        break;
    case OpenAiMode::WithoutReason:
        reply.pieces = answerEvents(body, pieces, "\n", QJsonValue());
        break;
    case OpenAiMode::Echo:
        reply.pieces = answerEvents(body, {lastUserText(body.value("messages").toArray())});
        break;
    case OpenAiMode::HugeAnswer:
        reply.pieces = hugeEvents(body);
        reply.pauseMs = 0;
        break;
    case OpenAiMode::HugeEvent:
        reply.pieces = hugeEvent();
        reply.pauseMs = 0;
        break;
    case OpenAiMode::HugeError:
        reply = streamedReply(500, kJson, hugeBody('e'));
        reply.pauseMs = 0;
        break;
    case OpenAiMode::ThinkTags:
        reply.pieces = answerEvents(body,
            QStringList{QStringLiteral("<think>\n")} + thinkingPieces() + QStringList{QStringLiteral("\n</think>\n\n")}
                + pieces);
        break;
    case OpenAiMode::ReasoningContent:
        reply.pieces = reasoningEvents(body, pieces);
        break;
    case OpenAiMode::ThinkingOnly:
        reply.pieces = answerEvents(body, QStringList{QStringLiteral("<think>")} + thinkingPieces());
        break;
    case OpenAiMode::Trickle:
        reply.pieces = reply.pieces.mid(0, 1);
        reply.trickle = sseEvent(
            chunk(body, {{"content", QJsonValue()}, {"reasoning_content", "Still thinking. "}}, QJsonValue()));
        reply.pauseMs = kTricklePauseMs;
        break;
    }
    return reply;
}

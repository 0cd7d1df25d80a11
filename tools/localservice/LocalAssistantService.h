// SPDX-License-Identifier: MIT
#pragma once

#include "LocalServiceReply.h"
#include "LocalServiceRequest.h"
#include "LocalTlsServer.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// A development stand-in for the assistant service, not the assistant: it speaks the same
// HTTPS contract on 127.0.0.1 so the client and the plugin can be tried and tested without
// the real one. POST /api/v2/search streams a fixed answer built from the prompt (or one of
// the failure forms chosen with setMode), GET /?c=<id> shows a conversation as a small page.
// Beside it, under /v1, it speaks the OpenAI chat-completions API as local model servers do:
// POST /v1/chat/completions streams a fixed answer built from the messages as Server-Sent
// Events (or a failure form chosen with setOpenAiMode), GET /v1/models lists two models.
class LocalAssistantService final : public QObject
{
    Q_OBJECT

public:
    // How POST /api/v2/search answers a request that carries the right token.
    enum class Mode {
        Answer, // 200, three streamed pieces derived from the prompt, X-Conversation-ID
        Slow, // as Answer, with 1.5 s between pieces
        Empty, // 200, empty body, X-Conversation-ID
        EmptyWithoutId, // 200, empty body, no X-Conversation-ID
        AnswerWithoutId, // as Answer, without X-Conversation-ID
        BraceAnswer, // 200 text answer whose first byte is "{"
        BraceLater, // 200 text answer with a later piece beginning with "{"
        BraceJson, // 200 text answer that is a JSON object without "error": {"name": "x"}
        PlainJsonError, // 200 JSON {"error": "..."} sent as text/plain
        Echo, // 200, the prompt itself as the answer, its bytes cut in the middle
        SplitUtf8, // 200 answer with multi-byte characters split across pieces
        TruncatedUtf8, // 200 answer whose last character is cut short
        Cut, // two pieces of the answer, then the connection closes mid-body
        Reset, // two pieces of the answer, then the connection is reset (TCP RST)
        HugeAnswer, // 200, a 64 MiB answer in pieces of 64 KiB, sent as fast as the client takes it
        HugeErrorText, // 500, a 64 MiB plain-text body in pieces of 64 KiB
        InvalidUtf8, // 200, an answer holding bytes that are not UTF-8 (Latin-1 text)
        JsonError, // 200 JSON {"error": "..."} split after a "}" inside the message
        JsonErrorEmpty, // 200 JSON {"error": ""}
        JsonErrorNull, // 200 JSON {"error": null}
        JsonErrorNumber, // 200 JSON {"error": 42}
        JsonWithoutError, // 200 JSON without an "error" member
        Unauthorized, // 401 with a JSON "error" body, whatever the token
        UnauthorizedEmpty, // 401 with an empty body, whatever the token
        ServerErrorJson, // 500 with a JSON "error" body
        ServerErrorText, // 500 with a plain-text body
        ServerErrorLines, // 503 with a short plain-text body of several lines
        ServerErrorLongText, // 500 with a plain-text body of more than 200 characters
        ServerErrorJsonWithoutError, // 500 with a JSON body without "error"
        BadGatewayHtml, // 502 with a proxy's HTML page, streamed in pieces
        Stall, // 200, the first piece of the answer, then nothing more and the connection kept open
        Trickle, // 200, the first piece of the answer, then "." every second, never ending
        Redirect, // the redirect set with setRedirect, with a Location header
    };

    struct ModeInfo
    {
        Mode mode;
        const char *name; // as the command line takes it
        const char *description;
    };
    static const QList<ModeInfo> &modes();
    // The whole answer Answer mode streams for prompt.
    static QString answerFor(const QString &prompt);
    static std::optional<Mode> modeFromName(const QString &name);

    // How POST /v1/chat/completions answers (and GET /v1/models, for the two error statuses).
    enum class OpenAiMode {
        Answer, // a streamed answer built from the messages, a finish reason, then [DONE]
        Slow, // as Answer, with 1.5 s between events
        Chopped, // as Answer with CR LF line ends and multi-byte characters, the bytes cut every 7
        Unauthorized, // 401 with an OpenAI error object, whatever the key
        ServerError, // 500 with an OpenAI error object
        ErrorEvent, // the first piece of the answer, then an error object as an event
        Cut, // the first pieces of the answer, then the connection closes mid-body
        Unfinished, // the answer, then the body ends cleanly without a finish reason or [DONE]
        Length, // the answer, finish reason "length", [DONE]
        ContentFilter, // the answer, finish reason "content_filter", [DONE]
        WithoutReason, // the answer, then [DONE] with no finish reason before it
        Echo, // as Answer, the text being the last user message itself
        HugeAnswer, // 64 MiB of events of 1 KiB of text each (and a 64 MiB list of models), as fast as read
        HugeEvent, // one event of 64 MiB that never ends its line
        HugeError, // 500 with a 64 MiB body
        ThinkTags, // as Answer, the content opening with the thinking between <think> and </think>
        ReasoningContent, // as Answer, after the thinking in reasoning_content deltas
        ThinkingOnly, // a <think> and the thinking, never closed, then "stop" and [DONE]
        Trickle, // the role, then a reasoning_content delta of thinking every second, never ending
    };

    struct OpenAiModeInfo
    {
        OpenAiMode mode;
        const char *name;
        const char *description;
    };
    static const QList<OpenAiModeInfo> &openAiModes();
    static std::optional<OpenAiMode> openAiModeFromName(const QString &name);
    // The whole answer Answer mode streams for a chat-completions request body.
    static QString openAiAnswerFor(const QJsonObject &request);
    // The thinking that ThinkTags, ReasoningContent and ThinkingOnly stream before any answer.
    static QString openAiThinking();
    // The models GET /v1/models lists.
    static QStringList openAiModels();

    explicit LocalAssistantService(QObject *parent = nullptr);
    ~LocalAssistantService() override;

    // Configuration; takes effect for the next request.
    void setToken(const QString &token); // default "local-dev-token"
    QString token() const { return m_token; }
    void setMode(Mode mode);
    Mode mode() const { return m_mode; }
    void setOpenAiMode(OpenAiMode mode);
    // The bearer key /v1 requires; empty (the default): any request is served, with or without one.
    void setOpenAiKey(const QString &key);
    void setPauseMs(int pauseMs); // pause between pieces, default 40 ms (Slow ignores it)
    // Answer streams this many bytes of text in 4 KiB pieces instead of its three short pieces
    // (0, the default: the short pieces).
    void setAnswerBytes(qsizetype bytes);
    // The text of such a long answer: lines of a sentence each (the default), or the same words
    // without a single line break.
    enum class BulkShape {
        Lines,
        OneLine,
    };
    void setBulkShape(BulkShape shape);
    static constexpr qsizetype kBulkPieceBytes = 4096;
    // Kept alive, a connection serves one request after another; otherwise (the default) every
    // reply ends its connection.
    void setKeepAlive(bool on);
    // Holds back the service's part of every TLS handshake this long, as a distant server's
    // round trips would.
    void setHandshakeDelay(int milliseconds);
    // With manual pacing each streamed piece after the first, and the end of the body, waits
    // for releaseNextPiece(): a client that releases from its piece handler sees every piece
    // arrive on its own, however loaded the machine is.
    void setManualPacing(bool on);
    void releaseNextPiece();
    // What Redirect mode answers a search with: status 301, 302, 303, 307 or 308 and the
    // Location, absolute or relative. The default, 307 to the relative kRedirectedPath, stays on
    // this service, which answers there as at the search endpoint, by GET too (Qt turns a
    // POST into a GET for 301, 302 and 303) and never with a redirect.
    void setRedirect(int status, const QByteArray &location);
    static constexpr const char *kRedirectedPath = "/api/v2/redirected";

    // Serves this certificate and key instead of a throwaway pair; call before start().
    bool useCertificateFiles(const QString &certificatePath, const QString &keyPath);
    // Serves the certificate and key of another (started) service: a second origin that a
    // client trusting the first one also trusts. Call before start().
    void useCertificateOf(const LocalAssistantService &other);
    // Plain http instead of HTTPS, as local model servers speak it; call before start().
    void setPlainHttp(bool on);
    // Listens on 127.0.0.1 (port 0: any free port). Without certificate files it first makes a
    // throwaway self-signed certificate for localhost and 127.0.0.1 with the openssl program.
    bool start(quint16 port = 0);
    QString errorString() const { return m_error; }

    quint16 port() const;
    // PEM file of the served certificate, for QUILLVANE_CA_CERTIFICATES.
    QString certificatePath() const { return m_certificatePath; }
    QSslCertificate certificate() const { return m_certificate; }
    QString serviceDomain() const; // "127.0.0.1:<port>", for QUILLVANE_SERVICE_DOMAIN
    QString chatUrl() const; // "https://127.0.0.1:<port>/", for QUILLVANE_CHAT_URL
    QString openAiBaseUrl() const; // "https://127.0.0.1:<port>/v1" (http:// when plain)

    // Every connection accepted, also those that never became a request (a failed handshake).
    int connectionCount() const { return m_connectionCount; }
    // TLS handshakes completed.
    int handshakeCount() const { return m_handshakeCount; }
    // "connections=<n> handshakes=<n> requests=<n>"
    QString statistics() const;
    QList<LocalServiceRequest> requests() const { return m_requests; }
    LocalServiceRequest lastRequest() const { return m_requests.isEmpty() ? LocalServiceRequest() : m_requests.last(); }
    // The X-Conversation-ID of the newest reply that carried one.
    QString lastConversationId() const { return m_lastConversationId; }

signals:
    void requestReceived(const LocalServiceRequest &request);
    // The client went away before the whole reply to request was written (it aborted).
    void replyAbandoned(const LocalServiceRequest &request);
    // A connection was accepted, a handshake completed or a request came in.
    void statisticsChanged();

private:
    struct Conversation
    {
        QString prompt;
        QString answer;
    };

    bool makeThrowawayCertificate();
    void acceptConnections(QTcpServer &server);
    LocalServiceReply handle(const LocalServiceRequest &request);
    LocalServiceReply search(const LocalServiceRequest &request);
    LocalServiceReply chatPage(const LocalServiceRequest &request) const;
    LocalServiceReply replyForMode(Mode mode, const QString &prompt) const;
    LocalServiceReply chatCompletions(const LocalServiceRequest &request) const;
    LocalServiceReply models(const LocalServiceRequest &request) const;
    std::optional<LocalServiceReply> openAiRefusal(const LocalServiceRequest &request) const;

    LocalTlsServer m_server;
    QTcpServer m_plainServer;
    bool m_plainHttp = false;
    std::unique_ptr<QTemporaryDir> m_certificateDir;
    QString m_certificatePath;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QString m_error;
    QString m_token = QStringLiteral("local-dev-token");
    Mode m_mode = Mode::Answer;
    OpenAiMode m_openAiMode = OpenAiMode::Answer;
    QString m_openAiKey;
    int m_pauseMs = 40;
    qsizetype m_answerBytes = 0;
    BulkShape m_bulkShape = BulkShape::Lines;
    bool m_keepAlive = false;
    bool m_manualPacing = false;
    int m_redirectStatus = 307;
    QByteArray m_redirectLocation = kRedirectedPath;
    int m_connectionCount = 0;
    int m_handshakeCount = 0;
    QList<LocalServiceRequest> m_requests;
    QHash<QString, Conversation> m_conversations;
    QString m_lastConversationId;
};

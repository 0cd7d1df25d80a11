// SPDX-License-Identifier: MIT
// The local assistant service itself: its HTTP handling, the chat page, and the command-line
// program that the end-to-end test and the demo start.
#include "api/OpenAiApi.h"
#include "api/QuillvaneApi.h"

#include "LocalAssistantService.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Upper limit for a wait, in milliseconds. QTest::qWaitFor() returns as soon as its condition
// holds, so only a failing test takes this long.
constexpr int kTimeoutMs = 30000;

// What fetch() keeps of a reply. Status 0 means that no HTTP status came at all, after a timeout
// or a failed connection, so it never equals an expected status.
struct Response
{
    int status = 0;
    QByteArray contentType;
    QByteArray conversationId;
    QByteArray body;
};

// Plain Qt Network with the service's certificate as the only trusted root: verification stays on.
Response fetch(const LocalAssistantService &service, const QByteArray &method, const QByteArray &target,
    const QByteArray &body = {}, const QByteArray &authorization = {})
{
    QNetworkAccessManager manager;
    QNetworkRequest request(
        QUrl(QStringLiteral("https://127.0.0.1:%1").arg(service.port()) + QString::fromUtf8(target)));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates({service.certificate()});
    request.setSslConfiguration(tls);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    if (!authorization.isEmpty())
        request.setRawHeader("Authorization", authorization);
    // The method is passed as text, so one function covers GET, POST and the PUT that the
    // redirected path must refuse; a body may go along with any of them.
    QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
    Response response;
    // The service answers from this same thread, so the wait has to run the event loop. On a
    // timeout the reply is left to the manager, its parent, which deletes it on return.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, kTimeoutMs))
        return response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.contentType = reply->rawHeader("Content-Type");
    response.conversationId = reply->rawHeader("X-Conversation-ID");
    response.body = reply->readAll();
    delete reply;
    return response;
}

// Raw bytes over TLS, for requests Qt Network would never send.
QByteArray exchangeRaw(quint16 port, const QSslCertificate &certificate, const QByteArray &bytes)
{
    QSslSocket socket;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates({certificate});
    socket.setSslConfiguration(tls);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    // The service runs on this thread: wait with the event loop running, never blocking it.
    if (!QTest::qWaitFor([&] { return socket.isEncrypted(); }, kTimeoutMs))
        return "not encrypted: " + socket.errorString().toUtf8();
    socket.write(bytes);
    QByteArray answer;
    // Reads until the service closes the connection, since nothing here parses a length. The
    // predicate collects bytes on each pass, so the answer builds up while the event loop runs.
    const bool closed = QTest::qWaitFor(
        [&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        kTimeoutMs);
    answer += socket.readAll();
    // A connection still open at the timeout gets a text in front, so the callers' startsWith()
    // checks on the status line fail and show why.
    return closed ? answer : "still open after: " + answer;
}

QByteArray exchangeRaw(const LocalAssistantService &service, const QByteArray &bytes)
{
    return exchangeRaw(service.port(), service.certificate(), bytes);
}

// The path comes from a macro that must expand to a string literal, because QStringLiteral builds
// its data at compile time.
QString binary()
{
    return QStringLiteral(LOCAL_SERVICE_BINARY);
}

} // namespace

// Tests the service in two ways. The first group talks to m_service, which lives on this thread
// and is started once in initTestCase(); its mode and redirect are shared state, so init() resets
// them before each test, while its request log keeps growing. The second group, from
// helpSaysWhatItIs() on, starts the program with QProcess. Where the program is to serve, the test
// waits for its READY line, takes the port from it, and the certificate path if there is one,
// sends requests, and ends the program by a signal to check its exit code.
class TestLocalAssistantService final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void searchChecksTheToken_data();
    void searchChecksTheToken();
    void recordsEveryRequest();
    void chatPageShowsTheConversation();
    void unknownConversation_data();
    void unknownConversation();
    void badRequests_data();
    void badRequests();
    void redirectMode_data();
    void redirectMode();
    void redirectedPathAnswers_data();
    void redirectedPathAnswers();
    void stallKeepsTheConnectionQuiet();

    void helpSaysWhatItIs();
    void badArguments_data();
    void badArguments();
    void programRedirectsAsTold();
    void programCountsConnectionsKeptAlive_data();
    void programCountsConnectionsKeptAlive();
    void programServesUntilSignalled_data();
    void programServesUntilSignalled();
    void helpDescribesTheOpenAiApi();
    void programServesOpenAiOverPlainHttp();

private:
    LocalAssistantService m_service;
    QTemporaryDir m_dir;
};

void TestLocalAssistantService::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_service.setToken(QStringLiteral("service-token"));
    // Short pauses keep the tests quick. stallKeepsTheConnectionQuiet() relies on this value: its
    // 500 ms of silence span a hundred such pauses.
    m_service.setPauseMs(5);
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    QVERIFY(m_service.port() != 0);
    QCOMPARE(m_service.serviceDomain(), QStringLiteral("127.0.0.1:%1").arg(m_service.port()));
    QCOMPARE(m_service.chatUrl(), QStringLiteral("https://127.0.0.1:%1/").arg(m_service.port()));
    // The file and the object must be the same certificate, since clients load it from the path.
    // If the file cannot be read, value(0) of the empty list is a null certificate, which fails
    // the comparison.
    QCOMPARE(QSslCertificate::fromPath(m_service.certificatePath()).value(0), m_service.certificate());
}

// Runs before each test function and each of its data rows. The redirect set here is also what the
// "default" row of redirectMode() expects, so the two have to change together.
void TestLocalAssistantService::init()
{
    m_service.setMode(LocalAssistantService::Mode::Answer);
    m_service.setRedirect(307, LocalAssistantService::kRedirectedPath);
}

void TestLocalAssistantService::searchChecksTheToken_data()
{
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<int>("status");

    QTest::newRow("right token") << QByteArray("Bearer service-token") << 200;
    QTest::newRow("wrong token") << QByteArray("Bearer other-token") << 401;
    QTest::newRow("token without Bearer") << QByteArray("service-token") << 401;
    QTest::newRow("no Authorization header") << QByteArray() << 401;
}

void TestLocalAssistantService::searchChecksTheToken()
{
    QFETCH(QByteArray, authorization);
    QFETCH(int, status);

    const Response response = fetch(m_service, "POST", "/api/v2/search", "body=Hi", authorization);
    QCOMPARE(response.status, status);
    if (status == 200) {
        QCOMPARE(response.conversationId, m_service.lastConversationId().toUtf8());
        QVERIFY(response.body.startsWith("Local development answer, not the real assistant.\n"));
    } else {
        QCOMPARE(response.contentType, QByteArray("application/json"));
        QCOMPARE(response.body, QByteArray("{\"error\": \"Missing or invalid API token.\"}"));
    }
}

void TestLocalAssistantService::recordsEveryRequest()
{
    QSignalSpy received(&m_service, &LocalAssistantService::requestReceived);
    // Earlier tests have left requests in the shared log, so positions are counted from here: with
    // 12 before, the POST is at index 12 and the total must reach 14.
    const qsizetype before = m_service.requests().size();

    const Response first = fetch(m_service, "POST", "/api/v2/search", "body=one", "Bearer service-token");
    const Response second = fetch(m_service, "GET", "/?c=nothing");
    QCOMPARE(received.size(), 2);
    QCOMPARE(m_service.requests().size(), before + 2);

    const LocalServiceRequest post = m_service.requests().at(before);
    QCOMPARE(post.method, QByteArray("POST"));
    QCOMPARE(post.target, QByteArray("/api/v2/search"));
    // The header was set as "Authorization"; the lookup with a lower-case name must find it
    // anyway.
    QCOMPARE(post.header("authorization"), QByteArray("Bearer service-token"));
    QCOMPARE(post.body, QByteArray("body=one"));
    QCOMPARE(post.prompt(), QStringLiteral("one"));
    QCOMPARE(received.at(0).at(0).value<LocalServiceRequest>().body, QByteArray("body=one"));

    QCOMPARE(m_service.lastRequest().method, QByteArray("GET"));
    QCOMPARE(m_service.lastRequest().target, QByteArray("/?c=nothing"));
    // path() ends before the question mark, while target keeps the query.
    QCOMPARE(m_service.lastRequest().path(), QByteArray("/"));
    QVERIFY(first.conversationId != second.conversationId);
}

void TestLocalAssistantService::chatPageShowsTheConversation()
{
    const QString prompt = QStringLiteral("<script>alert(\"x\")</script> & caf\u00E9\nsecond line");
    // toPercentEncoding() writes a blank as %20 where FormEncoding writes "+", so this prompt
    // takes the decoder's other way to a blank.
    const QByteArray body = "body=" + QUrl::toPercentEncoding(prompt);
    const Response answer = fetch(m_service, "POST", "/api/v2/search", body, "Bearer service-token");
    QCOMPARE(answer.status, 200);
    QVERIFY(!answer.conversationId.isEmpty());

    const Response page = fetch(m_service, "GET", "/?c=" + answer.conversationId);
    QCOMPARE(page.status, 200);
    QCOMPARE(page.contentType, QByteArray("text/html; charset=utf-8"));
    const QString html = QString::fromUtf8(page.body);
    QVERIFY(html.contains(QString::fromUtf8(answer.conversationId)));
    // The prompt must come back as text, with its angle brackets, ampersand and double quotes
    // turned into entities.
    QVERIFY(html.contains(prompt.toHtmlEscaped()));
    QVERIFY(html.contains(QString::fromUtf8(answer.body).toHtmlEscaped()));
    // Searched over the whole page, so the page's own markup may not use a script element written
    // this way either.
    QVERIFY(!html.contains(QLatin1String("<script>")));
    QVERIFY(html.contains(QLatin1String("not the real assistant")));
}

void TestLocalAssistantService::unknownConversation_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("shown");

    QTest::newRow("unknown id") << QByteArray("/?c=no-such-id") << QStringLiteral("no-such-id");
    // The id decodes to a bold x in tags and comes back on the page, so it must be escaped there
    // just as a prompt is.
    QTest::newRow("markup in the id") << QByteArray("/?c=%3Cb%3Ex%3C/b%3E") << QStringLiteral("&lt;b&gt;x&lt;/b&gt;");
    // An empty text is contained in any page, so for this row the status, the type and the message
    // carry the test.
    QTest::newRow("no id") << QByteArray("/") << QString();
}

void TestLocalAssistantService::unknownConversation()
{
    QFETCH(QByteArray, target);
    QFETCH(QString, shown);

    const Response page = fetch(m_service, "GET", target);
    QCOMPARE(page.status, 404);
    QCOMPARE(page.contentType, QByteArray("text/html; charset=utf-8"));
    const QString html = QString::fromUtf8(page.body);
    QVERIFY(html.contains(QLatin1String("Unknown conversation")));
    QVERIFY(html.contains(shown));
    QVERIFY(!html.contains(QLatin1String("<b>x")));
}

void TestLocalAssistantService::badRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("statusLine");

    QTest::newRow("garbage") << QByteArray("hello\r\n\r\n") << QByteArray("HTTP/1.1 400 Bad Request");
    QTest::newRow("header line without colon")
        << QByteArray("GET / HTTP/1.1\r\nHost 127.0.0.1\r\n\r\n") << QByteArray("HTTP/1.1 400 Bad Request");
    QTest::newRow("invalid Content-Length") << QByteArray("POST /api/v2/search HTTP/1.1\r\nContent-Length: -3\r\n\r\n")
                                            << QByteArray("HTTP/1.1 400 Bad Request");
    // Only the length is announced and no body follows, so the service must refuse on the header
    // alone; waiting for 999,999,999 bytes would end in the timeout.
    QTest::newRow("body too large") << QByteArray("POST /api/v2/search HTTP/1.1\r\nContent-Length: 999999999\r\n\r\n")
                                    << QByteArray("HTTP/1.1 413 Payload Too Large");
    QTest::newRow("chunked request body")
        << QByteArray("POST /api/v2/search HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")
        << QByteArray("HTTP/1.1 501 Not Implemented");
    // The blank line that ends the head never comes, so the service needs a limit on what it
    // buffers, and 70,000 filler bytes have to exceed it.
    QTest::newRow("endless head") << QByteArray("GET / HTTP/1.1\r\nX-Filler: " + QByteArray(70000, 'a'))
                                  << QByteArray("HTTP/1.1 431 Request Header Fields Too Large");
    // No token is sent here, yet 405 is expected and not 401: the method is checked before the
    // token.
    QTest::newRow("search with GET") << QByteArray("GET /api/v2/search HTTP/1.1\r\n\r\n")
                                     << QByteArray("HTTP/1.1 405 Method Not Allowed");
    QTest::newRow("chat page with POST") << QByteArray("POST /?c=x HTTP/1.1\r\nContent-Length: 0\r\n\r\n")
                                         << QByteArray("HTTP/1.1 405 Method Not Allowed");
    QTest::newRow("other path") << QByteArray("GET /admin HTTP/1.1\r\n\r\n") << QByteArray("HTTP/1.1 404 Not Found");
}

void TestLocalAssistantService::badRequests()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, statusLine);

    // exchangeRaw() returns a plain answer only after a close, so each of these errors must also
    // end the connection.
    const QByteArray answer = exchangeRaw(m_service, request);
    QVERIFY2(answer.startsWith(statusLine + "\r\n"), answer.left(200).constData());
    // The service goes on serving.
    QCOMPARE(fetch(m_service, "POST", "/api/v2/search", "body=x", "Bearer service-token").status, 200);
}

void TestLocalAssistantService::redirectMode_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QByteArray>("statusLine");

    // Status 0 leaves the redirect as init() set it, which covers the default values.
    QTest::newRow("default") << 0 << QByteArray("/api/v2/redirected") << QByteArray("HTTP/1.1 307 Temporary Redirect");
    QTest::newRow("301") << 301 << QByteArray("https://localhost:1/x") << QByteArray("HTTP/1.1 301 Moved Permanently");
    QTest::newRow("302") << 302 << QByteArray("http://127.0.0.1:2/") << QByteArray("HTTP/1.1 302 Found");
    QTest::newRow("303") << 303 << QByteArray("/elsewhere") << QByteArray("HTTP/1.1 303 See Other");
    QTest::newRow("308") << 308 << QByteArray("https://127.0.0.1:3/api/v2/search")
                         << QByteArray("HTTP/1.1 308 Permanent Redirect");
}

// Raw bytes, so nothing follows the redirect: the reply itself is what is checked.
void TestLocalAssistantService::redirectMode()
{
    QFETCH(int, status);
    QFETCH(QByteArray, location);
    QFETCH(QByteArray, statusLine);

    m_service.setMode(LocalAssistantService::Mode::Redirect);
    if (status != 0)
        m_service.setRedirect(status, location);
    // Content-Length comes from the body, here 7. A larger number would leave the service waiting
    // for bytes that never come.
    const QByteArray body = "body=Hi";
    const QByteArray answer = exchangeRaw(m_service,
        "POST /api/v2/search HTTP/1.1\r\nAuthorization: Bearer service-token\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QVERIFY2(answer.startsWith(statusLine + "\r\n"), answer.constData());
    // Cuts off the body but keeps the line break of the last header line, so the Location search
    // with a line break on both sides works wherever the header stands.
    const QByteArray head = answer.left(answer.indexOf("\r\n\r\n") + 2);
    QVERIFY2(head.contains("\r\nLocation: " + location + "\r\n"), head.constData());
    QVERIFY(!head.contains("X-Conversation-ID"));

    // A redirect is only for a caller with the token, like every answer.
    const QByteArray refused = exchangeRaw(m_service, "POST /api/v2/search HTTP/1.1\r\nContent-Length: 0\r\n\r\n");
    QVERIFY2(refused.startsWith("HTTP/1.1 401 Unauthorized\r\n"), refused.constData());
}

void TestLocalAssistantService::redirectedPathAnswers_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<int>("status");

    QTest::newRow("POST") << QByteArray("POST") << QByteArray("Bearer service-token") << 200;
    // After a 303 a client repeats the request as GET without a body, so this path must accept
    // GET, which the search path refuses with 405.
    QTest::newRow("GET, as after a 303") << QByteArray("GET") << QByteArray("Bearer service-token") << 200;
    QTest::newRow("without the token") << QByteArray("POST") << QByteArray() << 401;
    QTest::newRow("PUT") << QByteArray("PUT") << QByteArray("Bearer service-token") << 405;
}

// Where the default redirect lands, the service answers and never redirects again.
void TestLocalAssistantService::redirectedPathAnswers()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, authorization);
    QFETCH(int, status);

    m_service.setMode(LocalAssistantService::Mode::Redirect);
    const Response response
        = fetch(m_service, method, LocalAssistantService::kRedirectedPath, "body=Hi", authorization);
    QCOMPARE(response.status, status);
    if (status == 200) {
        QVERIFY(response.body.startsWith("Local development answer, not the real assistant.\n"));
        QCOMPARE(response.conversationId, m_service.lastConversationId().toUtf8());
    }
}

void TestLocalAssistantService::stallKeepsTheConnectionQuiet()
{
    m_service.setMode(LocalAssistantService::Mode::Stall);
    // exchangeRaw() waits for the close, which a stalled answer never reaches, so this test drives
    // the socket itself.
    QSslSocket socket;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates({m_service.certificate()});
    socket.setSslConfiguration(tls);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_service.port());
    QVERIFY(QTest::qWaitFor([&] { return socket.isEncrypted(); }, kTimeoutMs));
    socket.write("POST /api/v2/search HTTP/1.1\r\nAuthorization: Bearer service-token\r\nContent-Length: 7\r\n\r\n"
                 "body=Hi");

    QByteArray answer;
    const QByteArray firstPiece = "Local development answer, not the real assistant.\n";
    // Reading goes on until the first piece is complete, as it can arrive split over several
    // reads. Whatever came with it lands in answer, which leaves the socket's buffer empty for the
    // check below.
    QVERIFY(QTest::qWaitFor(
        [&] {
            answer += socket.readAll();
            return answer.contains(firstPiece);
        },
        kTimeoutMs));
    QVERIFY2(answer.startsWith("HTTP/1.1 200 OK\r\n"), answer.constData());
    // Several pauses of the service later: not a byte more, and the connection still open.
    QTest::qWait(500);
    QVERIFY(socket.readAll().isEmpty());
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    // A chunk of size zero ends a chunked answer. Its absence shows that the reply is unfinished,
    // not merely slow to close.
    QVERIFY(!answer.endsWith("0\r\n\r\n"));
}

void TestLocalAssistantService::helpSaysWhatItIs()
{
    QProcess process;
    process.start(binary(), {QStringLiteral("--help")});
    QVERIFY(process.waitForFinished(kTimeoutMs));
    QCOMPARE(process.exitCode(), 0);
    const QString help = QString::fromUtf8(process.readAllStandardOutput());
    // These pieces must appear letter for letter, so a changed option name or READY format fails
    // here until both agree.
    for (const char *text : {"development stand-in", "NOT the real assistant",
             "READY port=<port> ca=", "QUILLVANE_SERVICE_DOMAIN=127.0.0.1:<port>",
             "QUILLVANE_CA_CERTIFICATES=", "QUILLVANE_CHAT_URL=https://127.0.0.1:<port>/", "--port", "--token",
             "--mode", "--pause-ms", "--cert", "--key", "--cert-out", "--redirect-to", "--redirect-status", "SIGTERM",
             "--keep-alive", "--handshake-delay-ms", "--answer-bytes", "--stats",
             "STATS connections=<n> handshakes=<n> requests=<n>"})
        QVERIFY2(help.contains(QLatin1String(text)), text);
    // Taken from the service's own list, so a new mode without a line in the help fails here.
    for (const LocalAssistantService::ModeInfo &info : LocalAssistantService::modes())
        QVERIFY2(help.contains(QLatin1String(info.name)), info.name);
}

void TestLocalAssistantService::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");

    // Exit code 2 stands for arguments refused as given, 1 for arguments that are well formed but
    // name files that cannot be used.
    QTest::newRow("unknown mode") << QStringList{"--mode", "nonsense"} << 2;
    QTest::newRow("port out of range") << QStringList{"--port", "70000"} << 2;
    QTest::newRow("negative pause") << QStringList{"--pause-ms", "-1"} << 2;
    QTest::newRow("empty token") << QStringList{"--token", ""} << 2;
    QTest::newRow("redirect status not a redirect") << QStringList{"--redirect-status", "200"} << 2;
    QTest::newRow("empty redirect location") << QStringList{"--redirect-to", ""} << 2;
    // A certificate is of use only with its private key, so --cert alone is a usage error, with 2
    // and not 1.
    QTest::newRow("certificate without key") << QStringList{"--cert", "cert.pem"} << 2;
    QTest::newRow("missing certificate files")
        << QStringList{"--cert", "/nonexistent/cert.pem", "--key", "/nonexistent/key.pem"} << 1;
    QTest::newRow("unknown OpenAI mode") << QStringList{"--openai-mode", "nonsense"} << 2;
    QTest::newRow("plain http with a certificate") << QStringList{"--plain-http", "--cert-out", "ca.pem"} << 2;
    QTest::newRow("negative handshake delay") << QStringList{"--handshake-delay-ms", "-5"} << 2;
    QTest::newRow("answer bytes not a number") << QStringList{"--answer-bytes", "lots"} << 2;
}

void TestLocalAssistantService::badArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);

    QProcess process;
    process.start(binary(), arguments);
    // A program that accepted the arguments would go on serving, and this wait would run into the
    // timeout.
    QVERIFY(process.waitForFinished(kTimeoutMs));
    // exitCode() means something only after a normal exit, so a crash is ruled out first.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    // Standard output is where READY appears, so a script that waits for that line must find
    // nothing there after an error.
    QVERIFY(process.readAllStandardOutput().isEmpty());
    QVERIFY(process.readAllStandardError().startsWith("quillvane-local-service: "));
}

void TestLocalAssistantService::programRedirectsAsTold()
{
    QProcess process;
    process.start(binary(),
        {"--token", "cli-token", "--mode", "redirect", "--redirect-status", "308", "--redirect-to",
            "https://localhost:9/api/v2/search"});
    // Also stops when the program ends early, so a failed start shows at once and not after 30
    // seconds.
    QVERIFY(
        QTest::qWaitFor([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, kTimeoutMs));
    // For "READY port=40000 ca=/tmp/ca.pem" the groups are 40000 and /tmp/ca.pem. The path runs to
    // the line end, so blanks in it are kept.
    const QRegularExpressionMatch ready = QRegularExpression(QStringLiteral("^READY port=(\\d+) ca=(.+)\n$"))
                                              .match(QString::fromUtf8(process.readLine()));
    QVERIFY(ready.hasMatch());

    // If the certificate file cannot be read, value(0) is a null certificate, the handshake fails
    // and the answer starts with "not encrypted".
    const QByteArray answer
        = exchangeRaw(ready.captured(1).toUShort(), QSslCertificate::fromPath(ready.captured(2)).value(0),
            "POST /api/v2/search HTTP/1.1\r\nAuthorization: Bearer cli-token\r\nContent-Length: 0\r\n\r\n");
    QVERIFY2(answer.startsWith("HTTP/1.1 308 Permanent Redirect\r\n"), answer.constData());
    QVERIFY2(answer.contains("\r\nLocation: https://localhost:9/api/v2/search\r\n"), answer.constData());

    // Sends SIGTERM on Unix; the program must catch it and leave with 0.
    process.terminate();
    QVERIFY(process.waitForFinished(kTimeoutMs));
    QCOMPARE(process.exitCode(), 0);
}

void TestLocalAssistantService::programCountsConnectionsKeptAlive_data()
{
    QTest::addColumn<bool>("keepAlive");
    QTest::newRow("every reply ends its connection") << false;
    QTest::newRow("kept alive") << true;
}

// Three requests one after the other through one manager, to a service that holds back each
// handshake and answers with a long text: its counts show how many connections they took.
void TestLocalAssistantService::programCountsConnectionsKeptAlive()
{
    QFETCH(bool, keepAlive);
    // The service sends without pauses, holds each handshake back by 50 ms and prints its counts.
    // The text of 10,000 characters has to arrive in full over a reused connection too.
    QStringList arguments{"--token", "cli-token", "--pause-ms", "0", "--stats", "--handshake-delay-ms", "50",
        "--answer-bytes", "10000"};
    if (keepAlive)
        arguments << "--keep-alive";
    QProcess process;
    process.start(binary(), arguments);
    QVERIFY(
        QTest::qWaitFor([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, kTimeoutMs));
    const QRegularExpressionMatch ready = QRegularExpression(QStringLiteral("^READY port=(\\d+) ca=(.+)\n$"))
                                              .match(QString::fromUtf8(process.readLine()));
    QVERIFY(ready.hasMatch());

    qputenv("QUILLVANE_SERVICE_DOMAIN", "127.0.0.1:" + ready.captured(1).toUtf8());
    qputenv("QUILLVANE_CA_CERTIFICATES", ready.captured(2).toLocal8Bit());
    // Qt keeps open connections per manager, so all three requests have to share this one for a
    // connection to be reused.
    QNetworkAccessManager network;
    QuillvaneApi api(network);
    QSignalSpy pieces(&api, &QuillvaneApi::streamingResponse);
    QSignalSpy finished(&api, &QuillvaneApi::streamingResponseFinished);
    QSignalSpy errors(&api, &QuillvaneApi::errorResponse);
    for (int i = 1; i <= 3; ++i) {
        // Only the pieces start afresh for each request. finished and errors add up over the loop,
        // which is why the wait compares their sum with i.
        pieces.clear();
        api.runApiCall(QStringLiteral("Request %1").arg(i), QStringLiteral("cli-token"));
        QVERIFY(QTest::qWaitFor([&] { return finished.size() + errors.size() >= i; }, kTimeoutMs));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(0).toString()));
        QString answer;
        for (const QList<QVariant> &piece : std::as_const(pieces))
            answer += piece.value(0).toString();
        // size() counts UTF-16 units, so it equals --answer-bytes only while the text is plain
        // ASCII.
        QCOMPARE(answer.size(), 10000);
    }
    qunsetenv("QUILLVANE_SERVICE_DOMAIN");
    qunsetenv("QUILLVANE_CA_CERTIFICATES");

    // With keep-alive, the first request opens the connection and the other two use it: 1, 1, 3.
    // Without it each request needs its own: 3, 3, 3.
    const QByteArray expected = keepAlive ? "STATS connections=1 handshakes=1 requests=3"
                                          : "STATS connections=3 handshakes=3 requests=3";
    QByteArray last;
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Several lines may be waiting by now. Only the newest is kept, and the wait goes on
            // until it shows the final numbers.
            while (process.canReadLine())
                last = process.readLine().trimmed();
            return last == expected;
        },
        kTimeoutMs));
    process.terminate();
    QVERIFY(process.waitForFinished(kTimeoutMs));
    QCOMPARE(process.exitCode(), 0);
}

void TestLocalAssistantService::programServesUntilSignalled_data()
{
    QTest::addColumn<QString>("certificate"); // "throwaway", "given" or "written"
    QTest::addColumn<int>("signal");

    QTest::newRow("throwaway certificate, SIGTERM") << QStringLiteral("throwaway") << int(SIGTERM);
    QTest::newRow("throwaway certificate, SIGINT") << QStringLiteral("throwaway") << int(SIGINT);
    QTest::newRow("given certificate") << QStringLiteral("given") << int(SIGTERM);
    QTest::newRow("certificate written out") << QStringLiteral("written") << int(SIGTERM);
}

void TestLocalAssistantService::programServesUntilSignalled()
{
    QFETCH(QString, certificate);
    QFETCH(int, signal);

    QStringList arguments{"--token", "cli-token", "--pause-ms", "5"};
    QString expectedCa;
    if (certificate == QLatin1String("given")) {
        expectedCa = m_dir.filePath(QStringLiteral("given-cert.pem"));
        QProcess openssl;
        openssl.start(QStandardPaths::findExecutable(QStringLiteral("openssl")),
            {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=localhost", "-addext",
                "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout", m_dir.filePath(QStringLiteral("given-key.pem")),
                "-out", expectedCa});
        QVERIFY(openssl.waitForFinished(kTimeoutMs));
        QCOMPARE(openssl.exitCode(), 0);
        arguments << "--cert" << expectedCa << "--key" << m_dir.filePath(QStringLiteral("given-key.pem"));
    } else if (certificate == QLatin1String("written")) {
        expectedCa = m_dir.filePath(QStringLiteral("written-ca.pem"));
        arguments << "--cert-out" << expectedCa;
    }

    QProcess process;
    // The log goes to standard error; mixed into standard output it could come before READY and
    // break the match.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(binary(), arguments);
    QVERIFY(
        QTest::qWaitFor([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, kTimeoutMs));
    const QString ready = QString::fromUtf8(process.readLine());
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("^READY port=(\\d+) ca=(.+)\n$")).match(ready);
    QVERIFY2(match.hasMatch(), qPrintable(ready));
    const QString port = match.captured(1);
    const QString ca = match.captured(2);
    if (!expectedCa.isEmpty())
        QCOMPARE(ca, expectedCa);
    QVERIFY(QFile::exists(ca));

    // The plugin's own client, pointed at the program exactly as its help says.
    qputenv("QUILLVANE_SERVICE_DOMAIN", "127.0.0.1:" + port.toUtf8());
    qputenv("QUILLVANE_CA_CERTIFICATES", ca.toLocal8Bit());
    QNetworkAccessManager network;
    QuillvaneApi api(network);
    QSignalSpy finished(&api, &QuillvaneApi::streamingResponseFinished);
    QSignalSpy errors(&api, &QuillvaneApi::errorResponse);
    api.runApiCall(QStringLiteral("From the command line"), QStringLiteral("cli-token"));
    QVERIFY(QTest::qWaitFor([&] { return !finished.isEmpty() || !errors.isEmpty(); }, kTimeoutMs));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(0).toString()));
    QVERIFY(!finished.at(0).at(0).toString().isEmpty());
    qunsetenv("QUILLVANE_SERVICE_DOMAIN");
    qunsetenv("QUILLVANE_CA_CERTIFICATES");

    ::kill(static_cast<pid_t>(process.processId()), signal);
    // Waiting for the end first makes sure that the log read below is complete, which the search
    // for the token needs.
    QVERIFY(process.waitForFinished(kTimeoutMs));
    // The signal has to be handled. Its default action would kill the process, and QProcess would
    // report CrashExit.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    // The log names the request, never the token.
    const QByteArray log = process.readAllStandardError();
    QVERIFY2(log.contains("POST /api/v2/search"), log.constData());
    QVERIFY(!log.contains("cli-token"));
    // A throwaway certificate goes with the program; files the user named stay.
    QCOMPARE(QFile::exists(ca), certificate != QLatin1String("throwaway"));
}

void TestLocalAssistantService::helpDescribesTheOpenAiApi()
{
    QProcess process;
    process.start(binary(), {QStringLiteral("--help")});
    QVERIFY(process.waitForFinished(kTimeoutMs));
    const QString help = QString::fromUtf8(process.readAllStandardOutput());
    for (const char *text : {"POST /v1/chat/completions", "GET  /v1/models", "--openai-mode", "--openai-key",
             "--plain-http", "OpenAI-compatible", "https://127.0.0.1:<port>/v1"})
        QVERIFY2(help.contains(QLatin1String(text)), text);
    // Each description must appear in the help word for word; the name only labels a failure.
    for (const LocalAssistantService::OpenAiModeInfo &info : LocalAssistantService::openAiModes())
        QVERIFY2(help.contains(QLatin1String(info.description)), info.name);
}

// Local model servers speak plain http on this computer; the program can too, and the
// plugin's OpenAI-compatible client talks to it with a key as a user would set it up.
void TestLocalAssistantService::programServesOpenAiOverPlainHttp()
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(binary(), {"--plain-http", "--openai-key", "cli-openai-key", "--pause-ms", "5"});
    QVERIFY(
        QTest::qWaitFor([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, kTimeoutMs));
    const QString ready = QString::fromUtf8(process.readLine());
    // Without TLS there is no certificate to name, so the line ends right after "ca="; a path
    // there would mean that the option had no effect.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^READY port=(\\d+) ca=\n$")).match(ready);
    QVERIFY2(match.hasMatch(), qPrintable(ready));

    ServiceSettings settings;
    settings.service = ServiceSettings::Service::OpenAi;
    // The base address ends in /v1; the client adds the rest, as the log line with
    // /v1/chat/completions shows below.
    settings.openAiBaseUrl = QStringLiteral("http://127.0.0.1:%1/v1").arg(match.captured(1));
    settings.openAiModel = QStringLiteral("any-model");
    QNetworkAccessManager network;
    OpenAiApi api(network);
    QSignalSpy finished(&api, &ServiceClient::streamingResponseFinished);
    QSignalSpy errors(&api, &ServiceClient::errorResponse);
    // The wrong key goes first, so the right one also shows that a refusal leaves client and
    // service usable.
    for (const QString &key : {QStringLiteral("wrong-key"), QStringLiteral("cli-openai-key")}) {
        settings.openAiApiKey = key;
        api.send(settings, {{ChatMessage::Role::User, QStringLiteral("From the command line")}});
        // Both passes wait for a total of one. That works because takeFirst() removes the refusal:
        // the count goes from 1 back to 0, then the accepted request raises finished to 1.
        QVERIFY(QTest::qWaitFor([&] { return finished.size() + errors.size() == 1; }, kTimeoutMs));
        if (key == QLatin1String("wrong-key")) {
            QCOMPARE(errors.takeFirst().at(0).toString(),
                QStringLiteral("Invalid API key, please check it against 127.0.0.1:%1.").arg(match.captured(1)));
        }
    }
    QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(0).toString()));
    QCOMPARE(finished.size(), 1);

    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(kTimeoutMs));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray log = process.readAllStandardError();
    QVERIFY2(log.contains("POST /v1/chat/completions"), log.constData());
    QVERIFY(!log.contains("cli-openai-key"));
}

QTEST_GUILESS_MAIN(TestLocalAssistantService)
#include "tst_localassistantservice.moc"

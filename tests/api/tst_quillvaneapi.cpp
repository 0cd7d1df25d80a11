// SPDX-License-Identifier: MIT
// The service client against the local assistant service over real HTTPS, certificate
// verification on: the service's throwaway certificate is trusted only through
// QUILLVANE_CA_CERTIFICATES.
#include "api/QuillvaneApi.h"
#include "api/QuillvaneConfig.h"

#include "LocalAssistantService.h"
#include "MessageCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>

namespace {

using Mode = LocalAssistantService::Mode;

// Both local services accept this token. It holds no control character, so noTraceShowsTheToken
// searches the traces for it in one piece.
const QString kToken = QStringLiteral("qv-7Hq2Lz-secret-token");
// kAnswer2 quotes this prompt and kAnswer3 counts it: "Hi there" is 2 + 1 + 5 = 8 characters on
// one line. A change here needs the same change in both.
const QString kPrompt = QStringLiteral("Hi there");
const QString kFailureText = QStringLiteral("Possible AI failure, please try again or contact us.");
// The transfer timeout and the time limit for the whole request end with different texts, so a
// test can tell which of the two struck.
const QString kStalledText
    = QStringLiteral("The service stopped answering, so the request was ended. Please try again.");
const QString kOvertimeText
    = QStringLiteral("The service took too long to answer, so the request was ended. Please try again.");
const QString kRedirectText
    = QStringLiteral("The service redirected to another address; the request was not repeated there.");
// The transfer timeout of a test that waits for it; the client's own is 60 s.
constexpr int kShortTransferTimeoutMs = 1000;
// The local service sends its answer as these three pieces. With pacing on, each one reaches the
// client as its own streamingResponse, so the expected lists name them one by one.
const QString kAnswer1 = QStringLiteral("Local development answer, not the real assistant.\n");
const QString kAnswer2 = QStringLiteral("You sent: \u201CHi there\u201D\n");
const QString kAnswer3 = QStringLiteral("Characters: 8, lines: 1.");
// How long a reply gets to show a second final signal after its first.
constexpr int kAfterFinalMs = 300;
// Longer than the shortened timeouts the tests set (1000 ms and 2500 ms), so those strike first,
// yet shorter than the client's own 60 s, so a test that forgot to shorten it fails here. The node
// process is held to the same limit.
constexpr int kReplyTimeoutMs = 30000;

// The client's signals in the order they came, one line each.
class SignalLog final
{
public:
    // The client is the context object of these connections, so Qt drops them when it is
    // destroyed. The log itself stays readable after that, which
    // destroyingTheClientAbortsItsRequest relies on.
    explicit SignalLog(QuillvaneApi &api)
    {
        QObject::connect(&api, &QuillvaneApi::streamingResponse, &api,
            [this](const QString &text) { m_entries << QStringLiteral("stream:") + text; });
        // A final signal adds to m_finals as well as to the entries. An empty id leaves the bare
        // line "finished:", which the rows without a conversation id expect.
        QObject::connect(&api, &QuillvaneApi::streamingResponseFinished, &api, [this](const QString &id) {
            m_entries << QStringLiteral("finished:") + id;
            ++m_finals;
        });
        QObject::connect(&api, &QuillvaneApi::errorResponse, &api, [this](const QString &error) {
            m_entries << QStringLiteral("error:") + error;
            ++m_finals;
        });
        QObject::connect(
            &api, &QuillvaneApi::successResponse, &api, [this](const QString &response, const QString &id) {
                // Both values go in with one arg() call, so a "%2" inside the response text is not
                // taken for the place of the id. Two empty strings give "success:|".
                m_entries << QStringLiteral("success:%1|%2").arg(response, id);
                ++m_finals;
            });
    }

    // Waits for the first final signal, then a little longer so that a second one would show.
    bool waitForEnd()
    {
        // Runs the event loop while it waits, which the network replies need. A final signal
        // already counted satisfies it at once, so a log used for a second call has to be cleared
        // first.
        if (!QTest::qWaitFor([this] { return m_finals > 0; }, kReplyTimeoutMs))
            return false;
        // A second final signal does not change the return value. It shows up as an extra line
        // when the caller compares the entries.
        QTest::qWait(kAfterFinalMs);
        return true;
    }

    // Counts stream lines too and returns as soon as there are enough, so a test can catch a
    // request in the middle of its answer.
    bool waitForEntries(int count)
    {
        return QTest::qWaitFor([this, count] { return m_entries.size() >= count; }, kReplyTimeoutMs);
    }

    QStringList entries() const { return m_entries; }
    void clear()
    {
        // The entries and the count must be reset together: with an old count left over, the next
        // waitForEnd() would return after 300 ms without having waited for the new reply.
        m_entries.clear();
        m_finals = 0;
    }

private:
    QStringList m_entries;
    // Counts errorResponse, streamingResponseFinished and successResponse together, since one of
    // them ends a request. Streamed pieces do not count.
    int m_finals = 0;
};

// Listening without a port number lets the system choose a free one. The server is destroyed on
// return, after its port has been read, so a connection to that port finds nobody listening.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

} // namespace

// Each test builds its own client and SignalLog, makes a call and compares the logged lines with
// the row's expectation. The two services, the network manager and the environment variables are
// shared by the whole run, so a test that changes them relies on init(), which QtTest runs before
// each row, or has to undo the change itself.
class TestQuillvaneApi final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void requestAsTheServiceReceivesIt_data();
    void requestAsTheServiceReceivesIt();
    void instructionsOpenThePrompt_data();
    void instructionsOpenThePrompt();
    void bodyReadByUrlSearchParams_data();
    void bodyReadByUrlSearchParams();
    void replies_data();
    void replies();
    void redirects_data();
    void redirects();
    void controlCharacterTokenIsNeverSent_data();
    void controlCharacterTokenIsNeverSent();
    void secondCallAbortsTheRunningRequest_data();
    void secondCallAbortsTheRunningRequest();
    void noTraceShowsTheToken_data();
    void noTraceShowsTheToken();
    void destroyingTheClientAbortsItsRequest();
    void tricklingServiceEndsAtTheTimeLimit_data();
    void tricklingServiceEndsAtTheTimeLimit();
    void timeLimitOnlyShortens_data();
    void timeLimitOnlyShortens();

private:
    // Where a row of replies() sends its request. WrongToken goes to the same service as Service
    // and differs only in the token. Both enums travel through the test tables as int and are cast
    // back in the test.
    enum class Target { Service, WrongToken, UnreachablePort, UntrustedCertificate };
    // The first two keep scheme, host and port and are followed. Each of the others changes at
    // least one of the three and must be refused.
    enum class RedirectTo { SameOrigin, SameOriginRelative, OtherPort, OtherHostName, PlainHttp, PlainHttpSamePort };

    QString expand(QString line, const QString &previousId) const;
    QString tokenText() const;

    LocalAssistantService m_service;
    // Its certificate is not the one put into QUILLVANE_CA_CERTIFICATES, so a handshake with it
    // has to fail.
    LocalAssistantService m_untrusted;
    // One manager for every client, as the program has it.
    QNetworkAccessManager m_network;
    // From initTestCase on: QtTest installs its own handler when the run starts.
    std::unique_ptr<MessageCapture> m_messages;
};

void TestQuillvaneApi::initTestCase()
{
    // Every trace at every level, debug included, kept so tests can look for the token.
    m_messages = std::make_unique<MessageCapture>(MessageCapture::Echo::AboveDebug);
    // A failure here ends initTestCase, and QtTest then runs none of the test functions, so they
    // need not check that the services are up.
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    QVERIFY2(m_untrusted.start(), qPrintable(m_untrusted.errorString()));
    // Both services get the same token, so a request to the untrusted one can fail over its
    // certificate but not over the token.
    m_service.setToken(kToken);
    m_untrusted.setToken(kToken);
    // Set once for the whole run and not restored by init(), so a test that changed it would
    // affect those after it.
    qputenv("QUILLVANE_CA_CERTIFICATES", m_service.certificatePath().toLocal8Bit());
}

// Puts back what a former row may have changed: replies() points the domain at other ports, and
// several tests change the mode, the pacing or the redirect.
void TestQuillvaneApi::init()
{
    qputenv("QUILLVANE_SERVICE_DOMAIN", m_service.serviceDomain().toUtf8());
    m_service.setMode(Mode::Answer);
    m_service.setManualPacing(false);
    // A bare path keeps the redirect on the same origin. The "redirect followed" row of
    // noTraceShowsTheToken therefore needs to set no more than the mode.
    m_service.setRedirect(307, LocalAssistantService::kRedirectedPath);
}

void TestQuillvaneApi::cleanupTestCase()
{
    // The test object outlives the run, so the capture is ended here, still inside the run in
    // which initTestCase began it.
    m_messages.reset();
}

// Reads the domain at the moment of the call, so it has to be called while the variable still
// holds what the client was given.
QString TestQuillvaneApi::tokenText() const
{
    return QStringLiteral("Invalid API token, please check it against %1.")
        .arg(qEnvironmentVariable("QUILLVANE_SERVICE_DOMAIN"));
}

// Fills in what is not known when the tables are built: conversation ids, the service's port, the
// domain of the row. Call it after the reply has ended, or {id} would stand for an older answer.
QString TestQuillvaneApi::expand(QString line, const QString &previousId) const
{
    const QString url
        = QStringLiteral("https://%1/api/v2/search").arg(qEnvironmentVariable("QUILLVANE_SERVICE_DOMAIN"));
    // Just these four exact names are replaced, so other braces in an expected line stay: "{5}" in
    // the daily limit text and "{ return 0; }" pass through unchanged.
    return line.replace(QLatin1String("{id}"), m_service.lastConversationId())
        .replace(QLatin1String("{previous}"), previousId)
        .replace(QLatin1String("{url}"), url)
        .replace(QLatin1String("{token text}"), tokenText());
}

// Each row pairs a prompt with the exact form-encoded bytes the service must receive.
// bodyReadByUrlSearchParams runs over the same table.
void TestQuillvaneApi::requestAsTheServiceReceivesIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("plain") << QStringLiteral("Hello") << QByteArray("body=Hello");
    QTest::newRow("C++") << QStringLiteral("C++") << QByteArray("body=C%2B%2B");
    // A blank is sent as "+", so a real plus sign has to go as %2B: the text "1 + 1" becomes 1, +,
    // %2B, +, 1. Sent raw, the plus would be read back as a third blank.
    QTest::newRow("1 + 1 = 2") << QStringLiteral("1 + 1 = 2") << QByteArray("body=1+%2B+1+%3D+2");
    QTest::newRow("a&b=c") << QStringLiteral("a&b=c") << QByteArray("body=a%26b%3Dc");
    QTest::newRow("100%") << QStringLiteral("100%") << QByteArray("body=100%25");
    // The percent sign itself is escaped, %41 to %2541, and one decoding gives back %41. Left as
    // it is, it would arrive as the letter A.
    QTest::newRow("%41 stays three characters") << QStringLiteral("%41") << QByteArray("body=%2541");
    QTest::newRow("blanks") << QStringLiteral("  two  blanks ") << QByteArray("body=++two++blanks+");
    // Both characters of the line ending are kept, %0D%0A, and so is the one at the very end of
    // the text.
    QTest::newRow("CR LF") << QStringLiteral("line one\r\nline two\r\n")
                           << QByteArray("body=line+one%0D%0Aline+two%0D%0A");
    QTest::newRow("tab") << QStringLiteral("a\tb") << QByteArray("body=a%09b");
    QTest::newRow("non-ASCII") << QStringLiteral("caf\u00E9 Gr\u00FC\u00DFe")
                               << QByteArray("body=caf%C3%A9+Gr%C3%BC%C3%9Fe");
    // These characters lie beyond U+FFFF and take two UTF-16 units each in a QString. The pair has
    // to be encoded together, U+1F375 as the four bytes F0 9F 8D B5.
    QTest::newRow("emoji") << QStringLiteral("\U0001F375 \U0001F44D\U0001F3FD")
                           << QByteArray("body=%F0%9F%8D%B5+%F0%9F%91%8D%F0%9F%8F%BD");
    // A leading U+FEFF belongs to the prompt and must survive both the encoding and the reading
    // back.
    QTest::newRow("leading byte order mark") << QStringLiteral("\uFEFFHi") << QByteArray("body=%EF%BB%BFHi");
    QTest::newRow("empty") << QStringLiteral("") << QByteArray("body=");
    // A null prompt still sends the field, with an empty value. The comparison with the prompt
    // read back holds as well, because QString treats null and empty as equal.
    QTest::newRow("null") << QString() << QByteArray("body=");
}

void TestQuillvaneApi::requestAsTheServiceReceivesIt()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, body);

    QuillvaneApi api(m_network);
    SignalLog log(api);
    // Connected before the call so that no request is missed. The count of exactly 1 below would
    // expose a request sent twice.
    QSignalSpy received(&m_service, &LocalAssistantService::requestReceived);
    api.runApiCall(text, kToken);
    QVERIFY(log.waitForEnd());
    QCOMPARE(received.size(), 1);

    const LocalServiceRequest request = m_service.lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, QByteArray("/api/v2/search"));
    QCOMPARE(request.header("Authorization"), "Bearer " + kToken.toUtf8());
    QCOMPARE(request.header("Accept"), QByteArray("application/json"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(request.body, body);
    // Read back as form parsers read it: "+" is a blank, %XX decoded once.
    QCOMPARE(request.prompt(), text);
    // The id reported to the caller must be the one the service gave to this very answer.
    QCOMPARE(log.entries().last(), QStringLiteral("finished:") + m_service.lastConversationId());
}

// The rows fix the separators: instructions and prompt are parted by an empty line, two line feeds
// or %0A%0A, and without instructions nothing is put before the prompt.
void TestQuillvaneApi::instructionsOpenThePrompt_data()
{
    QTest::addColumn<QString>("instructions");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("none: the prompt alone") << ""
                                            << "Fix: teh cat" << QByteArray("body=Fix%3A+teh+cat");
    QTest::newRow("instructions, a blank line, the prompt")
        << "Be brief."
        << "Fix: teh cat" << QByteArray("body=Be+brief.%0A%0AFix%3A+teh+cat");
    // The language rule follows the user's own instructions after a single line feed (%0A), and
    // the empty line comes after both: "Be brief.", "Answer in Français.", an empty line, "Hi".
    QTest::newRow("with the language rule") << ServiceSettings::standingInstructions(
        QStringLiteral("Be brief."), ServiceSettings::AnswerLanguage::Named, QStringLiteral("Fran\u00E7ais"))
                                            << "Hi" << QByteArray("body=Be+brief.%0AAnswer+in+Fran%C3%A7ais.%0A%0AHi");
}

// The service takes no system message: the instructions open the prompt it gets.
void TestQuillvaneApi::instructionsOpenThePrompt()
{
    QFETCH(QString, instructions);
    QFETCH(QString, prompt);
    QFETCH(QByteArray, body);

    QuillvaneApi api(m_network);
    SignalLog log(api);
    ServiceSettings settings;
    settings.quillvaneToken = kToken;
    settings.instructions = instructions;
    // A conversation of one user message, so the body holds the instructions and that message and
    // nothing else.
    api.send(settings, {{ChatMessage::Role::User, prompt}});
    QVERIFY(log.waitForEnd());
    QCOMPARE(m_service.lastRequest().body, body);
    QCOMPARE(log.entries().last(), QStringLiteral("finished:") + m_service.lastConversationId());
}

#ifdef QUILLVANE_NODE
namespace {

// The same body through node's URLSearchParams: every field it finds, as JSON [[name, value]].
// Non-ASCII comes as \u escapes: QJsonDocument drops a U+FEFF that opens a raw UTF-8 string.
QJsonArray fieldsByUrlSearchParams(const QByteArray &body)
{
    QProcess node;
    node.start(QStringLiteral(QUILLVANE_NODE),
        {QStringLiteral("-e"),
            QStringLiteral(
                "const chunks = [];"
                "process.stdin.on('data', (c) => chunks.push(c)).on('end', () => process.stdout.write("
                "JSON.stringify([...new URLSearchParams(Buffer.concat(chunks).toString('utf8'))])"
                ".replace(/[\\u007f-\\uffff]/g, (c) => '\\\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'))));")});
    // A failure at this or a later step returns an empty array. The caller expects an array with
    // one field, so a broken node run fails the test instead of passing unnoticed.
    if (!node.waitForStarted(kReplyTimeoutMs))
        return {};
    node.write(body);
    // Ends node's standard input. Without it the script's "end" handler would not run, nothing
    // would be printed and the wait below would time out.
    node.closeWriteChannel();
    if (!node.waitForFinished(kReplyTimeoutMs) || node.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(node.readAllStandardOutput()).array();
}

} // namespace
#endif

void TestQuillvaneApi::bodyReadByUrlSearchParams_data()
{
    // The expected bytes in this table are not fetched by this test, which compares what node
    // decodes with the original text.
    requestAsTheServiceReceivesIt_data();
}

void TestQuillvaneApi::bodyReadByUrlSearchParams()
{
#ifndef QUILLVANE_NODE
    QSKIP("node was not found when the build was configured");
#else
    QFETCH(QString, text);

    QuillvaneApi api(m_network);
    SignalLog log(api);
    api.runApiCall(text, kToken);
    QVERIFY(log.waitForEnd());

    const QJsonArray fields = fieldsByUrlSearchParams(m_service.lastRequest().body);
    // Exactly one field may come back, which shows that "&" and "=" in a prompt open no second
    // one. A null text is expected as the empty string that "body=" decodes to. The inner
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    QCOMPARE(fields, (QJsonArray{QJsonArray{QStringLiteral("body"), text.isNull() ? QStringLiteral("") : text}}));
#endif
}

// The expected list is the complete log of the call, in order, so an extra signal fails a row just
// as a missing one does. Placeholders in braces are filled in by expand() once the reply has
// ended.
void TestQuillvaneApi::replies_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("paced"); // each piece waits until the client has shown the one before
    QTest::addColumn<bool>("answerBefore"); // the same client finishes an answer first
    QTest::addColumn<QStringList>("expected");

    const int service = int(Target::Service);
    const QString failure = QStringLiteral("error:") + kFailureText;
    const QString tokenError = QStringLiteral("error:{token text}");

    // Pacing keeps the pieces apart. Sent without waiting, two of them could arrive together and
    // be shown as one, and the list would no longer match.
    QTest::newRow("three-piece answer") << service << int(Mode::Answer) << true << false
                                        << QStringList{"stream:" + kAnswer1, "stream:" + kAnswer2, "stream:" + kAnswer3,
                                               "finished:{id}"};
    QTest::newRow("answer without conversation id")
        << service << int(Mode::AnswerWithoutId) << true << false
        << QStringList{"stream:" + kAnswer1, "stream:" + kAnswer2, "stream:" + kAnswer3, "finished:"};
    QTest::newRow("empty body reports its own conversation id")
        << service << int(Mode::Empty) << false << true << QStringList{"finished:{id}"};
    // The client has just finished an answer that had an id. The bare "finished:" shows that the
    // old id is not carried over into this reply.
    QTest::newRow("empty body without id never reports the previous one")
        << service << int(Mode::EmptyWithoutId) << false << true << QStringList{"finished:"};
    QTest::newRow("empty body without id on a fresh client")
        << service << int(Mode::EmptyWithoutId) << false << false << QStringList{"finished:"};
    // The braces inside the message must not be taken for the end of the JSON: the body has to be
    // read as a whole before it is judged.
    QTest::newRow("JSON error at 200, a piece ending in a brace")
        << service << int(Mode::JsonError) << false << false
        << QStringList{"error:Daily limit {5} reached, please wait until tomorrow."};
    // An "error" member without usable text, be it empty, null or a number, ends in
    // successResponse with an empty response and an empty id, not in errorResponse.
    QTest::newRow("JSON error empty") << service << int(Mode::JsonErrorEmpty) << false << false
                                      << QStringList{"success:|"};
    QTest::newRow("JSON error null") << service << int(Mode::JsonErrorNull) << false << false
                                     << QStringList{"success:|"};
    QTest::newRow("JSON error a number") << service << int(Mode::JsonErrorNumber) << false << false
                                         << QStringList{"success:|"};
    QTest::newRow("JSON without error") << service << int(Mode::JsonWithoutError) << false << false
                                        << QStringList{failure};
    // A body that opens with "{" is the service's error only when sent as JSON or holding an
    // "error" member; anything else is an answer about code or JSON, shown once it has ended.
    QTest::newRow("answer beginning with a brace, not JSON")
        << service << int(Mode::BraceAnswer) << false << false
        << QStringList{"stream:{ int x = 1; } is a block of C.", "finished:{id}"};
    QTest::newRow("text/plain answer that is a JSON object")
        << service << int(Mode::BraceJson) << false << false << QStringList{R"(stream:{"name": "x"})", "finished:{id}"};
    QTest::newRow("JSON error sent as text/plain")
        << service << int(Mode::PlainJsonError) << false << false
        << QStringList{"error:Daily limit reached, please wait until tomorrow."};
    // The opening brace matters at the start of the body alone. Here it opens a later piece, so
    // that piece is streamed at once like the others, and the paced service gets the signal it
    // waits for.
    QTest::newRow("later piece beginning with a brace")
        << service << int(Mode::BraceLater) << true << false
        << QStringList{
               "stream:Here is the code: ", "stream:{ return 0; }", "stream: and nothing else.", "finished:{id}"};
    QTest::newRow("401 with a JSON body")
        << service << int(Mode::Unauthorized) << false << false << QStringList{tokenError};
    QTest::newRow("401 without a body") << service << int(Mode::UnauthorizedEmpty) << false << false
                                        << QStringList{tokenError};
    // The mode is the normal answer; it is the service's own token check that turns this request
    // down.
    QTest::newRow("401 for a wrong token")
        << int(Target::WrongToken) << int(Mode::Answer) << false << false << QStringList{tokenError};
    QTest::newRow("500 with a JSON error") << service << int(Mode::ServerErrorJson) << false << false
                                           << QStringList{"error:The local service failed on purpose."};
    // An error status's body is never streamed as an answer; the text shown is the service's
    // JSON "error", else the first line of a short plain text, else Qt's words for the status.
    QTest::newRow("500 with a short text body") << service << int(Mode::ServerErrorText) << false << false
                                                << QStringList{"error:Internal failure in the local service."};
    QTest::newRow("503 with a few lines of text") << service << int(Mode::ServerErrorLines) << false << false
                                                  << QStringList{"error:The local service is down for maintenance."};
    QTest::newRow("500 with a long text body")
        << service << int(Mode::ServerErrorLongText) << false << false
        << QStringList{"error:Error transferring {url} - server replied: Internal Server Error"};
    QTest::newRow("500 with JSON without error")
        << service << int(Mode::ServerErrorJsonWithoutError) << false << false
        << QStringList{"error:Error transferring {url} - server replied: Internal Server Error"};
    QTest::newRow("502 with a proxy's HTML page")
        << service << int(Mode::BadGatewayHtml) << false << false
        << QStringList{"error:Error transferring {url} - server replied: Bad Gateway"};
    // What had arrived before the silence stays shown, and the error follows it as the one final
    // signal.
    QTest::newRow("service goes quiet mid-answer")
        << service << int(Mode::Stall) << false << false << QStringList{"stream:" + kAnswer1, "error:" + kStalledText};
    QTest::newRow("connection cut mid-answer")
        << service << int(Mode::Cut) << true << false
        << QStringList{"stream:" + kAnswer1, "stream:" + kAnswer2, "error:Connection closed"};
    QTest::newRow("unreachable port") << int(Target::UnreachablePort) << int(Mode::Answer) << false << false
                                      << QStringList{"error:Connection refused"};
    QTest::newRow("untrusted certificate")
        << int(Target::UntrustedCertificate) << int(Mode::Answer) << false << false
        << QStringList{"error:SSL handshake failed: The certificate is self-signed, and untrusted"};
    // The bare "stream:" is a piece that completed no character. The client signals it all the
    // same, and must, because with pacing on the service sends its next piece only after that
    // signal.
    QTest::newRow("multi-byte characters split across pieces")
        << service << int(Mode::SplitUtf8) << true << false
        << QStringList{"stream:Caf", "stream:\u00E9 au lait ", "stream:", QStringLiteral("stream:\U0001F375 ready."),
               "finished:{id}"};
    // A character cut short is shown as a whole decode shows it, and the user is told why.
    QTest::newRow("last character cut short")
        << service << int(Mode::TruncatedUtf8) << true << false
        << QStringList{"stream:Almost caf", "stream:", QStringLiteral("stream:\uFFFD"),
               QStringLiteral("error:Part of the answer was not UTF-8 text; those bytes are shown as \uFFFD.")};
    // Each byte that is no UTF-8 becomes one U+FFFD and the text after it is kept. The user is
    // told once, at the end, and that error takes the place of the finished signal.
    QTest::newRow("bytes that are not UTF-8")
        << service << int(Mode::InvalidUtf8) << true << false
        << QStringList{QStringLiteral("stream:Caf\uFFFD cr\uFFFDme, "), "stream:sent as Latin-1.",
               QStringLiteral("error:Part of the answer was not UTF-8 text; those bytes are shown as \uFFFD.")};
}

void TestQuillvaneApi::replies()
{
    QFETCH(int, target);
    QFETCH(int, mode);
    QFETCH(bool, paced);
    QFETCH(bool, answerBefore);
    QFETCH(QStringList, expected);

    QuillvaneApi api(m_network);
    SignalLog log(api);
    QString previousId;
    if (answerBefore) {
        // Runs with the plain unpaced answer that init() has set. The row's own mode and pacing
        // are applied further down, so they do not touch this first reply.
        api.runApiCall(kPrompt, kToken);
        QVERIFY(log.waitForEnd());
        previousId = m_service.lastConversationId();
        QCOMPARE(log.entries().last(), QStringLiteral("finished:") + previousId);
        log.clear();
    }

    // The client already exists when the domain changes here, so these rows also need runApiCall
    // to look the domain up at each call.
    switch (Target(target)) {
    case Target::Service:
    case Target::WrongToken:
        break;
    case Target::UnreachablePort:
        qputenv("QUILLVANE_SERVICE_DOMAIN", QByteArray("127.0.0.1:") + QByteArray::number(closedPort()));
        break;
    case Target::UntrustedCertificate:
        qputenv("QUILLVANE_SERVICE_DOMAIN", m_untrusted.serviceDomain().toUtf8());
        break;
    }
    m_service.setMode(Mode(mode));
    m_service.setManualPacing(paced);
    // Showing a piece is what releases the next one. Connected after the first answer, so that
    // answer releases nothing that belongs to this reply.
    if (paced)
        connect(&api, &QuillvaneApi::streamingResponse, &m_service, &LocalAssistantService::releaseNextPiece);
    // Only the silent service needs the short timeout. The other rows keep the client's own, so a
    // slow machine cannot turn them into stalled replies.
    if (Mode(mode) == Mode::Stall)
        api.setTransferTimeout(kShortTransferTimeoutMs);

    api.runApiCall(kPrompt, Target(target) == Target::WrongToken ? QStringLiteral("wrong-token") : kToken);
    QVERIFY(log.waitForEnd());

    QStringList wanted;
    // The reply has ended by now, so the service's last conversation id is the one this reply
    // carried.
    for (const QString &line : expected)
        wanted << expand(line, previousId);
    QCOMPARE(log.entries(), wanted);
}

void TestQuillvaneApi::redirects_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("followed");

    const struct
    {
        RedirectTo to;
        const char *name;
        bool followed;
    } targets[] = {
        {RedirectTo::SameOrigin, "same origin", true},
        {RedirectTo::SameOriginRelative, "same origin, relative Location", true},
        {RedirectTo::OtherPort, "other port", false},
        {RedirectTo::OtherHostName, "other host name, same port", false},
        {RedirectTo::PlainHttp, "https to http", false},
        {RedirectTo::PlainHttpSamePort, "https to http, same port", false},
    };
    // Five statuses with six targets each make 30 rows, named like "301, same origin". Whether a
    // redirect is followed depends on the target and not on the status.
    for (const int status : {301, 302, 303, 307, 308}) {
        for (const auto &target : targets)
            QTest::addRow("%d, %s", status, target.name) << status << int(target.to) << target.followed;
    }
}

// The token goes where the client was sent and nowhere else: another origin that the service
// redirects to gets nothing, not even a connection, whether or not the client trusts it.
void TestQuillvaneApi::redirects()
{
    QFETCH(int, status);
    QFETCH(int, to);
    QFETCH(bool, followed);

    // Another origin the client trusts as much as the service: same certificate, other port.
    LocalAssistantService otherOrigin;
    // With the same certificate and the same token, a request that did go there would succeed. A
    // count of 0 below therefore comes from the client's refusal and not from a failed handshake.
    otherOrigin.useCertificateOf(m_service);
    otherOrigin.setToken(kToken);
    QVERIFY2(otherOrigin.start(), qPrintable(otherOrigin.errorString()));
    QTcpServer plainHttp;
    QVERIFY(plainHttp.listen(QHostAddress::LocalHost));
    int plainHttpConnections = 0;
    // This server answers nothing; it counts connections, since even opening one would already be
    // too much.
    connect(&plainHttp, &QTcpServer::newConnection, this, [&plainHttpConnections] { ++plainHttpConnections; });

    const QByteArray path = LocalAssistantService::kRedirectedPath;
    const QByteArray servicePort = QByteArray::number(m_service.port());
    QByteArray location;
    switch (RedirectTo(to)) {
    case RedirectTo::SameOrigin:
        location = "https://127.0.0.1:" + servicePort + path;
        break;
    case RedirectTo::SameOriginRelative:
        location = path;
        break;
    case RedirectTo::OtherPort:
        location = "https://127.0.0.1:" + QByteArray::number(otherOrigin.port()) + path;
        break;
    case RedirectTo::OtherHostName:
        location = "https://localhost:" + servicePort + path;
        break;
    case RedirectTo::PlainHttp:
        location = "http://127.0.0.1:" + QByteArray::number(plainHttp.serverPort()) + path;
        break;
    case RedirectTo::PlainHttpSamePort:
        location = "http://127.0.0.1:" + servicePort + path;
        break;
    }
    m_service.setMode(Mode::Redirect);
    m_service.setRedirect(status, location);
    // The service lives through the whole run and keeps its counts, so the test compares
    // differences and not totals.
    const qsizetype requestsBefore = m_service.requests().size();
    const int connectionsBefore = m_service.connectionCount();

    QuillvaneApi api(m_network);
    SignalLog log(api);
    api.runApiCall(kPrompt, kToken);
    QVERIFY(log.waitForEnd());

    QCOMPARE(otherOrigin.connectionCount(), 0);
    QCOMPARE(plainHttpConnections, 0);
    if (!followed) {
        QCOMPARE(log.entries(), QStringList{"error:" + kRedirectText});
        QCOMPARE(m_service.requests().size(), requestsBefore + 1);
        // The other host name and plain http on the same port both lead back to this service,
        // where the two counters above see nothing. A second connection here would give such an
        // attempt away.
        QCOMPARE(m_service.connectionCount(), connectionsBefore + 1);
        return;
    }
    QCOMPARE(log.entries().last(), "finished:" + m_service.lastConversationId());
    // One request that was redirected and one repeated at the new path.
    QCOMPARE(m_service.requests().size(), requestsBefore + 2);
    const LocalServiceRequest repeated = m_service.lastRequest();
    QCOMPARE(repeated.path(), path);
    // Staying on the same origin, the repeated request still has to carry the token, whether it
    // goes out as a POST or as a GET.
    QCOMPARE(repeated.header("Authorization"), "Bearer " + kToken.toUtf8());
    // 307 and 308 repeat the request as it was; Qt turns the others into a GET, as browsers do.
    if (status == 307 || status == 308) {
        QCOMPARE(repeated.method, QByteArray("POST"));
        QCOMPARE(repeated.prompt(), kPrompt);
    } else {
        QCOMPARE(repeated.method, QByteArray("GET"));
    }
}

// Each token holds a character that has no place in a header value. A raw line break, for one,
// would end the Authorization line and let the rest pass as a header of its own.
void TestQuillvaneApi::controlCharacterTokenIsNeverSent_data()
{
    QTest::addColumn<QString>("token");

    QTest::newRow("line feed") << QStringLiteral("qv-bad\ntoken-secret");
    QTest::newRow("carriage return and line feed") << QStringLiteral("qv-bad\r\nX-Injected: token-secret");
    QTest::newRow("tab") << QStringLiteral("qv-bad\ttoken-secret");
    QTest::newRow("NUL") << (QStringLiteral("qv-bad") + QChar(0) + QStringLiteral("token-secret"));
    // The hex escape ends at the "t", which is no hex digit. A word beginning with a to f would be
    // swallowed into the escape.
    QTest::newRow("unit separator") << QStringLiteral("qv-bad\x1Ftoken-secret");
}

void TestQuillvaneApi::controlCharacterTokenIsNeverSent()
{
    QFETCH(QString, token);

    QuillvaneApi api(m_network);
    SignalLog log(api);
    const qsizetype requestsBefore = m_service.requests().size();

    api.runApiCall(kPrompt, token);
    // The outcome comes after the call has returned, as every other outcome does.
    QVERIFY(log.entries().isEmpty());
    QVERIFY(log.waitForEnd());
    // The user sees the same text as for a token the service itself refuses.
    QCOMPARE(log.entries(), QStringList{QStringLiteral("error:") + tokenText()});

    // The next request through the same client is the next one the service sees.
    log.clear();
    api.runApiCall(QStringLiteral("after the bad token"), kToken);
    QVERIFY(log.waitForEnd());
    // One more request than before the bad token: had that one gone out as well, the difference
    // would be 2.
    QCOMPARE(m_service.requests().size(), requestsBefore + 1);
    QCOMPARE(m_service.lastRequest().prompt(), QStringLiteral("after the bad token"));
    QCOMPARE(log.entries().last(), QStringLiteral("finished:") + m_service.lastConversationId());
}

void TestQuillvaneApi::secondCallAbortsTheRunningRequest_data()
{
    QTest::addColumn<QString>("secondToken");
    QTest::addColumn<QStringList>("expectedAfterFirstPiece");

    // The second answer starts with the same first line as the first one, so kAnswer1 appears
    // twice in the full log. "second" has 6 characters, hence the last piece.
    QTest::newRow("valid token") << kToken
                                 << QStringList{"stream:" + kAnswer1,
                                        QStringLiteral("stream:You sent: \u201Csecond\u201D\n"),
                                        QStringLiteral("stream:Characters: 6, lines: 1."), "finished:{id}"};
    // This call sends nothing, yet it must still end the request that is running.
    QTest::newRow("control-character token") << QStringLiteral("bad\ntoken") << QStringList{"error:{token text}"};
}

void TestQuillvaneApi::secondCallAbortsTheRunningRequest()
{
    QFETCH(QString, secondToken);
    QFETCH(QStringList, expectedAfterFirstPiece);

    QuillvaneApi api(m_network);
    SignalLog log(api);
    // Nothing is connected to release the pieces yet, which is what holds the first answer after
    // its first piece.
    m_service.setManualPacing(true);

    // The first answer stops after its first piece until released, so it is surely running.
    api.runApiCall(QStringLiteral("first"), kToken);
    QVERIFY(log.waitForEntries(1));
    QCOMPARE(log.entries(), QStringList{"stream:" + kAnswer1});

    // Connected only now: done earlier, the first piece would have released the next, and the
    // first answer could have ended before the second call.
    connect(&api, &QuillvaneApi::streamingResponse, &m_service, &LocalAssistantService::releaseNextPiece);
    api.runApiCall(QStringLiteral("second"), secondToken);
    QVERIFY(log.waitForEnd());
    // Let the first answer go on: whatever its aborted reply would still say must not show.
    m_service.releaseNextPiece();
    QTest::qWait(kAfterFinalMs);

    // The first line comes from the first call. What follows must belong to the second call alone,
    // with no error or finished line for the aborted one.
    QStringList wanted{"stream:" + kAnswer1};
    for (const QString &line : expectedAfterFirstPiece)
        wanted << expand(line, QString());
    QCOMPARE(log.entries(), wanted);
}

// Refused tokens count as secrets too, so the rows cover a wrong one and one with control
// characters besides the valid token in several kinds of reply.
void TestQuillvaneApi::noTraceShowsTheToken_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("token");

    QTest::newRow("answer") << int(Mode::Answer) << kToken;
    QTest::newRow("JSON error") << int(Mode::JsonError) << kToken;
    QTest::newRow("401") << int(Mode::Unauthorized) << kToken;
    QTest::newRow("500 text") << int(Mode::ServerErrorText) << kToken;
    QTest::newRow("wrong token") << int(Mode::Answer) << QStringLiteral("qv-wrong-secret-token");
    QTest::newRow("control-character token") << int(Mode::Answer) << QStringLiteral("qv-bad\r\nsecret-token");
    QTest::newRow("redirect followed") << int(Mode::Redirect) << kToken;
}

void TestQuillvaneApi::noTraceShowsTheToken()
{
    QFETCH(int, mode);
    QFETCH(QString, token);

    // The capture runs through all tests, so the check looks only at what was traced from here on.
    const qsizetype first = m_messages->count();
    QuillvaneApi api(m_network);
    SignalLog log(api);
    m_service.setMode(Mode(mode));
    api.runApiCall(kPrompt, token);
    QVERIFY(log.waitForEnd());

    const QStringList messages = m_messages->textsSince(first);
    // The client does trace at debug level; the capture must see those lines for the check to mean anything.
    QVERIFY(messages.join(QLatin1Char('\n')).contains(QLatin1String("QuillvaneApi::runApiCall")));
    // A trace could show a token in parts, so each part is looked for: "qv-bad\r\nsecret-token"
    // gives "qv-bad" and "secret-token". The empty part between CR and LF must be skipped, because
    // every message contains the empty string and the check would then fail.
    for (const QString &part : token.split(QRegularExpression(QStringLiteral("[\\x00-\\x1f]")), Qt::SkipEmptyParts)) {
        for (const QString &message : messages)
            QVERIFY2(!message.contains(part), qPrintable(message));
    }
}

void TestQuillvaneApi::destroyingTheClientAbortsItsRequest()
{
    // Held by pointer so that the client can be destroyed in mid-answer while the log, the service
    // and the manager live on.
    auto api = std::make_unique<QuillvaneApi>(m_network);
    SignalLog log(*api);
    QSignalSpy abandoned(&m_service, &LocalAssistantService::replyAbandoned);
    // The answer stops after its first piece, so the request is certainly still open when the
    // client goes.
    m_service.setManualPacing(true);
    api->runApiCall(QStringLiteral("cut-short"), kToken);
    QVERIFY(log.waitForEntries(1));

    api.reset();

    // The shared manager lives on, so only an abort ends the connection the service still writes to.
    QTRY_COMPARE_WITH_TIMEOUT(abandoned.size(), 1, 10000);
    // The signal carries the request it belongs to, which shows that it was this one that was
    // broken off.
    QCOMPARE(abandoned.first().first().value<LocalServiceRequest>().path(), QByteArray("/api/v2/search"));
    QTest::qWait(kAfterFinalMs);
    // Replies are children of the manager unless moved elsewhere, so one that was aborted but not
    // deleted would still be found here.
    QVERIFY(m_network.findChildren<QNetworkReply *>().isEmpty());
    QCOMPARE(log.entries(), QStringList{"stream:" + kAnswer1});
}

void TestQuillvaneApi::tricklingServiceEndsAtTheTimeLimit_data()
{
    QTest::addColumn<bool>("fromEnvironment");
    QTest::newRow("set on the client") << false;
    QTest::newRow("from QUILLVANE_REQUEST_TIME_LIMIT_MS") << true;
}

// A service that sends a character every second never lets the transfer timeout strike; the
// request's time limit ends it as timed out, the text that came kept with the receiver.
void TestQuillvaneApi::tricklingServiceEndsAtTheTimeLimit()
{
    QFETCH(bool, fromEnvironment);

    // Long enough for the first piece and at least one of the characters sent each second, and far
    // below the client's transfer timeout, so only the time limit can end the request.
    constexpr int kLimitMs = 2500;
    if (fromEnvironment)
        qputenv("QUILLVANE_REQUEST_TIME_LIMIT_MS", QByteArray::number(kLimitMs));
    QuillvaneApi api(m_network);
    // The client took its limit when it was constructed, so the variable can go at once, before a
    // failing check could leave it set for later tests.
    qunsetenv("QUILLVANE_REQUEST_TIME_LIMIT_MS");
    if (!fromEnvironment)
        api.setTimeLimit(kLimitMs);
    SignalLog log(api);
    QSignalSpy abandoned(&m_service, &LocalAssistantService::replyAbandoned);
    m_service.setMode(Mode::Trickle);
    api.runApiCall(kPrompt, kToken);
    QVERIFY(log.waitForEnd());

    const QStringList entries = log.entries();
    QCOMPARE(entries.constFirst(), "stream:" + kAnswer1);
    // How many single characters arrive before the limit depends on timing, so the test asks for
    // at least one: the first piece, one "." and the error make 3 entries.
    QVERIFY2(entries.size() >= 3 && entries.at(1) == "stream:.", qPrintable(entries.join('|')));
    QCOMPARE(entries.constLast(), "error:" + kOvertimeText);
    QCOMPARE(entries.filter(QRegularExpression(QStringLiteral("^(error|finished|success):"))).size(), 1);
    // The connection must end on the service's side too; reporting the error while the reply ran
    // on would not be enough.
    QTRY_COMPARE_WITH_TIMEOUT(abandoned.size(), 1, 10000);
}

// The variable may lower the limit of five minutes (300000 ms) but not raise it. Zero, negative,
// unreadable and larger values leave the default in place.
void TestQuillvaneApi::timeLimitOnlyShortens_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("limitMs");
    const int fiveMinutes = 5 * 60 * 1000;
    QTest::newRow("unset") << QByteArray() << fiveMinutes;
    // Blanks around the number are ignored, so " 2500 " counts as 2500.
    QTest::newRow("shorter") << QByteArray(" 2500 ") << 2500;
    QTest::newRow("the default itself") << QByteArray::number(fiveMinutes) << fiveMinutes;
    QTest::newRow("longer") << QByteArray::number(fiveMinutes + 1) << fiveMinutes;
    QTest::newRow("zero") << QByteArray("0") << fiveMinutes;
    QTest::newRow("negative") << QByteArray("-5") << fiveMinutes;
    QTest::newRow("no number") << QByteArray("soon") << fiveMinutes;
    // 99999999999 does not fit into an int, whose largest value is 2147483647. It must fall back
    // to the default and not wrap round to some other number.
    QTest::newRow("past int") << QByteArray("99999999999") << fiveMinutes;
}

void TestQuillvaneApi::timeLimitOnlyShortens()
{
    QFETCH(QByteArray, value);
    QFETCH(int, limitMs);
    // A null value stands for a variable that is not set at all, which is different from one set
    // to an empty text.
    if (value.isNull())
        qunsetenv("QUILLVANE_REQUEST_TIME_LIMIT_MS");
    else
        qputenv("QUILLVANE_REQUEST_TIME_LIMIT_MS", value);
    // Both values are read before the variable is removed and compared only after that, because a
    // failing QCOMPARE returns at once and would leave the variable set for later tests.
    const int read = QuillvaneConfig::requestTimeLimitMs();
    // A client that is given no limit must take over the configured one when it is constructed.
    const int clients = QuillvaneApi(m_network).timeLimit();
    qunsetenv("QUILLVANE_REQUEST_TIME_LIMIT_MS");
    QCOMPARE(read, limitMs);
    QCOMPARE(clients, limitMs);
}

// Runs the tests with a QCoreApplication: the network replies need an event loop, but no display.
QTEST_GUILESS_MAIN(TestQuillvaneApi)
#include "tst_quillvaneapi.moc"

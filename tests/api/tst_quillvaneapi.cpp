// SPDX-License-Identifier: MIT
// The service client against the local assistant service over real HTTPS, certificate
// verification on: the service's throwaway certificate is trusted only through
// QUILLVANE_CA_CERTIFICATES.
#include "api/QuillvaneApi.h"

#include "LocalAssistantService.h"

#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>

namespace {

using Mode = LocalAssistantService::Mode;

const QString kToken = QStringLiteral("qv-7Hq2Lz-secret-token");
const QString kPrompt = QStringLiteral("Hi there");
const QString kFailureText = QStringLiteral("Possible AI failure, please try again or contact us.");
const QString kAnswer1 = QStringLiteral("Local development answer, not the real assistant.\n");
const QString kAnswer2 = QStringLiteral("You sent: \u201CHi there\u201D\n");
const QString kAnswer3 = QStringLiteral("Characters: 8, lines: 1.");
// How long a reply gets to show a second final signal after its first.
constexpr int kAfterFinalMs = 300;
constexpr int kReplyTimeoutMs = 30000;

QMutex messagesMutex;
QStringList capturedMessages;
QtMessageHandler previousHandler = nullptr;

// Every trace at every level, debug included, kept so tests can look for the token.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&messagesMutex);
        capturedMessages.append(message);
    }
    if (type != QtDebugMsg && previousHandler)
        previousHandler(type, context, message);
}

QStringList messagesSince(qsizetype first)
{
    QMutexLocker lock(&messagesMutex);
    return capturedMessages.mid(first);
}

qsizetype messageCount()
{
    QMutexLocker lock(&messagesMutex);
    return capturedMessages.size();
}

// The client's signals in the order they came, one line each.
class SignalLog final
{
public:
    explicit SignalLog(QuillvaneApi &api)
    {
        QObject::connect(&api, &QuillvaneApi::streamingResponse, &api,
            [this](const QString &text) { m_entries << QStringLiteral("stream:") + text; });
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
                m_entries << QStringLiteral("success:%1|%2").arg(response, id);
                ++m_finals;
            });
    }

    // Waits for the first final signal, then a little longer so that a second one would show.
    bool waitForEnd()
    {
        if (!QTest::qWaitFor([this] { return m_finals > 0; }, kReplyTimeoutMs))
            return false;
        QTest::qWait(kAfterFinalMs);
        return true;
    }

    bool waitForEntries(int count)
    {
        return QTest::qWaitFor([this, count] { return m_entries.size() >= count; }, kReplyTimeoutMs);
    }

    QStringList entries() const { return m_entries; }
    void clear()
    {
        m_entries.clear();
        m_finals = 0;
    }

private:
    QStringList m_entries;
    int m_finals = 0;
};

quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

} // namespace

class TestQuillvaneApi final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void requestAsTheServiceReceivesIt_data();
    void requestAsTheServiceReceivesIt();
    void replies_data();
    void replies();
    void controlCharacterTokenIsNeverSent_data();
    void controlCharacterTokenIsNeverSent();
    void secondCallAbortsTheRunningRequest_data();
    void secondCallAbortsTheRunningRequest();
    void noTraceShowsTheToken_data();
    void noTraceShowsTheToken();
    void destroyingTheClientAbortsItsRequest();

private:
    enum class Target { Service, WrongToken, UnreachablePort, UntrustedCertificate };

    QString expand(QString line, const QString &previousId) const;
    QString tokenText() const;

    LocalAssistantService m_service;
    LocalAssistantService m_untrusted;
    // One manager for every client, as the program has it.
    QNetworkAccessManager m_network;
};

void TestQuillvaneApi::initTestCase()
{
    previousHandler = qInstallMessageHandler(captureMessage);
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    QVERIFY2(m_untrusted.start(), qPrintable(m_untrusted.errorString()));
    m_service.setToken(kToken);
    m_untrusted.setToken(kToken);
    qputenv("QUILLVANE_CA_CERTIFICATES", m_service.certificatePath().toLocal8Bit());
}

void TestQuillvaneApi::init()
{
    qputenv("QUILLVANE_SERVICE_DOMAIN", m_service.serviceDomain().toUtf8());
    m_service.setMode(Mode::Answer);
    m_service.setManualPacing(false);
}

void TestQuillvaneApi::cleanupTestCase()
{
    qInstallMessageHandler(previousHandler);
}

QString TestQuillvaneApi::tokenText() const
{
    return QStringLiteral("Invalid API token, please check it against %1.")
        .arg(qEnvironmentVariable("QUILLVANE_SERVICE_DOMAIN"));
}

QString TestQuillvaneApi::expand(QString line, const QString &previousId) const
{
    const QString url
        = QStringLiteral("https://%1/api/v2/search").arg(qEnvironmentVariable("QUILLVANE_SERVICE_DOMAIN"));
    return line.replace(QLatin1String("{id}"), m_service.lastConversationId())
        .replace(QLatin1String("{previous}"), previousId)
        .replace(QLatin1String("{url}"), url)
        .replace(QLatin1String("{token text}"), tokenText());
}

void TestQuillvaneApi::requestAsTheServiceReceivesIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("plain") << QStringLiteral("Hello") << QByteArray("body=Hello");
    QTest::newRow("ampersand and equals sign") << QStringLiteral("a&b=c") << QByteArray("body=a%26b%3Dc");
    QTest::newRow("plus and blanks") << QStringLiteral("1 + 1 = 2") << QByteArray("body=1 + 1 %3D 2");
    QTest::newRow("line feeds") << QStringLiteral("line one\nline two\r\n")
                                << QByteArray("body=line one%0Aline two%0D%0A");
    QTest::newRow("non-ASCII") << QStringLiteral("caf\u00E9 \U0001F375 Gr\u00FC\u00DFe")
                               << QByteArray("body=caf\xC3\xA9 \xF0\x9F\x8D\xB5 Gr\xC3\xBC\xC3\x9F") + "e";
    QTest::newRow("percent sign") << QStringLiteral("100%") << QByteArray("body=100%25");
    QTest::newRow("empty") << QStringLiteral("") << QByteArray("body=");
    QTest::newRow("null") << QString() << QByteArray("body=");
}

void TestQuillvaneApi::requestAsTheServiceReceivesIt()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, body);

    QuillvaneApi api(m_network);
    SignalLog log(api);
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
    QCOMPARE(request.prompt(), text);
    QCOMPARE(log.entries().last(), QStringLiteral("finished:") + m_service.lastConversationId());
}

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

    QTest::newRow("three-piece answer") << service << int(Mode::Answer) << true << false
                                        << QStringList{"stream:" + kAnswer1, "stream:" + kAnswer2, "stream:" + kAnswer3,
                                               "finished:{id}"};
    QTest::newRow("empty body keeps the previous conversation id")
        << service << int(Mode::Empty) << false << true << QStringList{"finished:{previous}"};
    QTest::newRow("empty body on a fresh client")
        << service << int(Mode::Empty) << false << false << QStringList{"finished:"};
    QTest::newRow("JSON error at 200, a piece ending in a brace")
        << service << int(Mode::JsonError) << false << false
        << QStringList{"error:Daily limit {5} reached, please wait until tomorrow."};
    QTest::newRow("JSON error empty") << service << int(Mode::JsonErrorEmpty) << false << false
                                      << QStringList{"success:|"};
    QTest::newRow("JSON error null") << service << int(Mode::JsonErrorNull) << false << false
                                     << QStringList{"success:|"};
    QTest::newRow("JSON error a number") << service << int(Mode::JsonErrorNumber) << false << false
                                         << QStringList{"success:|"};
    QTest::newRow("JSON without error") << service << int(Mode::JsonWithoutError) << false << false
                                        << QStringList{failure};
    QTest::newRow("answer beginning with a brace")
        << service << int(Mode::BraceAnswer) << false << false << QStringList{failure};
    QTest::newRow("later piece beginning with a brace")
        << service << int(Mode::BraceLater) << true << false
        << QStringList{
               "stream:Here is the code: ", "stream:{ return 0; }", "stream: and nothing else.", "finished:{id}"};
    QTest::newRow("401 with a JSON body")
        << service << int(Mode::Unauthorized) << false << false << QStringList{tokenError};
    QTest::newRow("401 without a body") << service << int(Mode::UnauthorizedEmpty) << false << false
                                        << QStringList{tokenError};
    QTest::newRow("401 for a wrong token")
        << int(Target::WrongToken) << int(Mode::Answer) << false << false << QStringList{tokenError};
    QTest::newRow("500 with a JSON error") << service << int(Mode::ServerErrorJson) << false << false
                                           << QStringList{"error:The local service failed on purpose."};
    QTest::newRow("500 with a text body")
        << service << int(Mode::ServerErrorText) << false << false
        << QStringList{"stream:Internal failure in the local service.",
               "error:Error transferring {url} - server replied: Internal Server Error"};
    QTest::newRow("connection cut mid-answer")
        << service << int(Mode::Cut) << true << false
        << QStringList{"stream:" + kAnswer1, "stream:" + kAnswer2, "error:Connection closed"};
    QTest::newRow("unreachable port") << int(Target::UnreachablePort) << int(Mode::Answer) << false << false
                                      << QStringList{"error:Connection refused"};
    QTest::newRow("untrusted certificate")
        << int(Target::UntrustedCertificate) << int(Mode::Answer) << false << false
        << QStringList{"error:SSL handshake failed: The certificate is self-signed, and untrusted"};
    QTest::newRow("multi-byte characters split across pieces")
        << service << int(Mode::SplitUtf8) << true << false
        << QStringList{"stream:Caf", "stream:\u00E9 au lait ", "stream:", QStringLiteral("stream:\U0001F375 ready."),
               "finished:{id}"};
    QTest::newRow("last character cut short")
        << service << int(Mode::TruncatedUtf8) << true << false
        << QStringList{"stream:Almost caf", "stream:", QStringLiteral("stream:\uFFFD"), "finished:{id}"};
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
        api.runApiCall(kPrompt, kToken);
        QVERIFY(log.waitForEnd());
        previousId = m_service.lastConversationId();
        QCOMPARE(log.entries().last(), QStringLiteral("finished:") + previousId);
        log.clear();
    }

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
    if (paced)
        connect(&api, &QuillvaneApi::streamingResponse, &m_service, &LocalAssistantService::releaseNextPiece);

    api.runApiCall(kPrompt, Target(target) == Target::WrongToken ? QStringLiteral("wrong-token") : kToken);
    QVERIFY(log.waitForEnd());

    QStringList wanted;
    for (const QString &line : expected)
        wanted << expand(line, previousId);
    QCOMPARE(log.entries(), wanted);
}

void TestQuillvaneApi::controlCharacterTokenIsNeverSent_data()
{
    QTest::addColumn<QString>("token");

    QTest::newRow("line feed") << QStringLiteral("qv-bad\ntoken-secret");
    QTest::newRow("carriage return and line feed") << QStringLiteral("qv-bad\r\nX-Injected: token-secret");
    QTest::newRow("tab") << QStringLiteral("qv-bad\ttoken-secret");
    QTest::newRow("NUL") << (QStringLiteral("qv-bad") + QChar(0) + QStringLiteral("token-secret"));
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
    QCOMPARE(log.entries(), QStringList{QStringLiteral("error:") + tokenText()});

    // The next request through the same client is the next one the service sees.
    log.clear();
    api.runApiCall(QStringLiteral("after the bad token"), kToken);
    QVERIFY(log.waitForEnd());
    QCOMPARE(m_service.requests().size(), requestsBefore + 1);
    QCOMPARE(m_service.lastRequest().prompt(), QStringLiteral("after the bad token"));
    QCOMPARE(log.entries().last(), QStringLiteral("finished:") + m_service.lastConversationId());
}

void TestQuillvaneApi::secondCallAbortsTheRunningRequest_data()
{
    QTest::addColumn<QString>("secondToken");
    QTest::addColumn<QStringList>("expectedAfterFirstPiece");

    QTest::newRow("valid token") << kToken
                                 << QStringList{"stream:" + kAnswer1,
                                        QStringLiteral("stream:You sent: \u201Csecond\u201D\n"),
                                        QStringLiteral("stream:Characters: 6, lines: 1."), "finished:{id}"};
    QTest::newRow("control-character token") << QStringLiteral("bad\ntoken") << QStringList{"error:{token text}"};
}

void TestQuillvaneApi::secondCallAbortsTheRunningRequest()
{
    QFETCH(QString, secondToken);
    QFETCH(QStringList, expectedAfterFirstPiece);

    QuillvaneApi api(m_network);
    SignalLog log(api);
    m_service.setManualPacing(true);

    // The first answer stops after its first piece until released, so it is surely running.
    api.runApiCall(QStringLiteral("first"), kToken);
    QVERIFY(log.waitForEntries(1));
    QCOMPARE(log.entries(), QStringList{"stream:" + kAnswer1});

    connect(&api, &QuillvaneApi::streamingResponse, &m_service, &LocalAssistantService::releaseNextPiece);
    api.runApiCall(QStringLiteral("second"), secondToken);
    QVERIFY(log.waitForEnd());
    // Let the first answer go on: whatever its aborted reply would still say must not show.
    m_service.releaseNextPiece();
    QTest::qWait(kAfterFinalMs);

    QStringList wanted{"stream:" + kAnswer1};
    for (const QString &line : expectedAfterFirstPiece)
        wanted << expand(line, QString());
    QCOMPARE(log.entries(), wanted);
}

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
}

void TestQuillvaneApi::noTraceShowsTheToken()
{
    QFETCH(int, mode);
    QFETCH(QString, token);

    const qsizetype first = messageCount();
    QuillvaneApi api(m_network);
    SignalLog log(api);
    m_service.setMode(Mode(mode));
    api.runApiCall(kPrompt, token);
    QVERIFY(log.waitForEnd());

    const QStringList messages = messagesSince(first);
    // The client does trace at debug level; the capture must see those lines for the check to mean anything.
    QVERIFY(messages.join(QLatin1Char('\n')).contains(QLatin1String("QuillvaneApi::runApiCall")));
    for (const QString &part : token.split(QRegularExpression(QStringLiteral("[\\x00-\\x1f]")), Qt::SkipEmptyParts)) {
        for (const QString &message : messages)
            QVERIFY2(!message.contains(part), qPrintable(message));
    }
}

void TestQuillvaneApi::destroyingTheClientAbortsItsRequest()
{
    auto api = std::make_unique<QuillvaneApi>(m_network);
    SignalLog log(*api);
    QSignalSpy abandoned(&m_service, &LocalAssistantService::replyAbandoned);
    m_service.setManualPacing(true);
    api->runApiCall(QStringLiteral("cut-short"), kToken);
    QVERIFY(log.waitForEntries(1));

    api.reset();

    // The shared manager lives on, so only an abort ends the connection the service still writes to.
    QTRY_COMPARE_WITH_TIMEOUT(abandoned.size(), 1, 10000);
    QCOMPARE(abandoned.first().first().value<LocalServiceRequest>().path(), QByteArray("/api/v2/search"));
    QTest::qWait(kAfterFinalMs);
    QVERIFY(m_network.findChildren<QNetworkReply *>().isEmpty());
    QCOMPARE(log.entries(), QStringList{"stream:" + kAnswer1});
}

QTEST_GUILESS_MAIN(TestQuillvaneApi)
#include "tst_quillvaneapi.moc"

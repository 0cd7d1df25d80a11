// SPDX-License-Identifier: MIT
// The OpenAI-compatible client and the connection check against the local service's /v1 API,
// over real HTTPS (its throwaway certificate trusted only through QUILLVANE_CA_CERTIFICATES)
// and over plain http on 127.0.0.1.
#include "api/OpenAiApi.h"
#include "api/OpenAiModelsCheck.h"

#include "LocalAssistantService.h"
#include "MessageCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

using OpenAiMode = LocalAssistantService::OpenAiMode;

const QString kKey = QStringLiteral("sk-local-7f3a-secret-key");
// kModel, kPrompt and kAnswer belong together: the service's answer names the prompt, the model
// and the number of messages. Change one of the first two and kAnswer must change with it.
const QString kModel = QStringLiteral("llama3.2:3b");
const QString kPrompt = QStringLiteral("Fix this: teh cat");
const QString kAnswer = QStringLiteral("Local development answer, not a real model.\nYou sent: \u201CFix this: teh "
                                       "cat\u201D\nModel: llama3.2:3b, messages: 1.");
const QString kCutShort = QStringLiteral("The answer was cut short: the connection ended before it was complete.");
const QString kStalled = QStringLiteral("The service stopped answering, so the request was ended. Please try again.");
const QString kOvertime
    = QStringLiteral("The service took too long to answer, so the request was ended. Please try again.");
const QString kHttpKeyRefused
    = QStringLiteral("The API key is not sent over plain http to %1. Use https://, or no key.");
// How long a request gets to show a second final signal after its first.
constexpr int kAfterFinalMs = 300;
// An upper bound for a single wait, reached only when something has gone wrong.
constexpr int kReplyTimeoutMs = 30000;

// The client's signals in the order they came. Pieces are joined: where the transport cuts
// the stream is its own business; what the window gets in the end is the whole answer.
class SignalLog final
{
public:
    explicit SignalLog(ServiceClient &client)
    {
        QObject::connect(&client, &ServiceClient::streamingResponse, &client, [this](const QString &text) {
            m_streamed += text;
            ++m_pieces;
        });
        // The three kinds of final signal go into one list, each with its own prefix. Comparing
        // that list with a single expected entry checks the kind, the text and that nothing else
        // came.
        QObject::connect(&client, &ServiceClient::streamingResponseFinished, &client,
            [this](const QString &id) { m_finals << QStringLiteral("finished:") + id; });
        QObject::connect(&client, &ServiceClient::errorResponse, &client,
            [this](const QString &error) { m_finals << QStringLiteral("error:") + error; });
        // No expected list in these tests holds a success entry, so a client that sent this signal
        // would fail the comparison.
        QObject::connect(
            &client, &ServiceClient::successResponse, &client, [this](const QString &response, const QString &id) {
                m_finals << QStringLiteral("success:%1|%2").arg(response, id);
            });
    }

    // Waits for the first final signal, then a little longer so that a second one would show.
    bool waitForEnd()
    {
        // Runs the event loop until a final signal is in, and returns false if none comes within
        // 30 seconds. A request that is meant to end without a final signal must not be waited for
        // this way.
        if (!QTest::qWaitFor([this] { return !m_finals.isEmpty(); }, kReplyTimeoutMs))
            return false;
        QTest::qWait(kAfterFinalMs);
        return true;
    }

    QString streamed() const { return m_streamed; }
    // Counts signals rather than characters, so even an empty piece would show.
    int pieces() const { return m_pieces; }
    QStringList finals() const { return m_finals; }

private:
    QString m_streamed;
    int m_pieces = 0;
    QStringList m_finals;
};

// Only the fields for the OpenAI-compatible service are set. Instructions and temperature keep
// their defaults unless a test fills them in.
ServiceSettings settingsFor(const QString &baseUrl, const QString &key, const QString &model = kModel)
{
    ServiceSettings settings;
    settings.service = ServiceSettings::Service::OpenAi;
    settings.openAiBaseUrl = baseUrl;
    settings.openAiModel = model;
    settings.openAiApiKey = key;
    return settings;
}

// A conversation of one user message, the shortest that can be sent.
QList<ChatMessage> prompt(const QString &text)
{
    return {{ChatMessage::Role::User, text}};
}

// Stands in for an HTTP proxy and only counts who comes: with Qt told to use it, every request
// the client really sends arrives here, whatever host it names.
class ProxyWitness final : public QObject
{
public:
    ProxyWitness()
    {
        // No port is given, so the system picks a free one. The server must therefore be listening
        // before serverPort is read for the proxy below.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Takes every waiting connection, since more than one may be pending when the signal
            // is handled. Each is closed without an answer, so a request sent through here cannot
            // succeed.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_connections;
                socket->close();
                socket->deleteLater();
            }
        });
        // This applies to the whole program, not just to one network manager, so a witness must
        // live only as long as the test that needs it.
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_server.serverPort()));
    }
    // Takes the proxy away again. Otherwise the requests of later tests would go to a port where
    // nobody listens.
    ~ProxyWitness() override { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    int connections() const { return m_connections; }

private:
    QTcpServer m_server;
    int m_connections = 0;
};

} // namespace

class TestOpenAiApi final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void requestAsTheServiceReceivesIt_data();
    void requestAsTheServiceReceivesIt();
    void instructionsAndTemperature_data();
    void instructionsAndTemperature();
    void replies_data();
    void replies();
    void thinkingStaysApart_data();
    void thinkingStaysApart();
    void longRepliesEndAtTheirLimit_data();
    void longRepliesEndAtTheirLimit();
    void refusedBeforeSending_data();
    void refusedBeforeSending();
    void secondSendEndsTheFirst();
    void tricklingServiceEnds_data();
    void tricklingServiceEnds();
    void noTraceShowsTheKey();
    void modelsCheck_data();
    void modelsCheck();

private:
    // The same service twice, over HTTPS and over plain http, each with its own port, mode and
    // key. A test that uses both picks one through its plain column.
    LocalAssistantService m_https;
    LocalAssistantService m_plain;
    QNetworkAccessManager m_network;
    // From initTestCase on: QtTest installs its own handler when the run starts.
    std::unique_ptr<MessageCapture> m_messages;
};

void TestOpenAiApi::initTestCase()
{
    // Every trace at every level, debug included, kept so tests can look for the key.
    m_messages = std::make_unique<MessageCapture>(MessageCapture::Echo::AboveDebug);
    // Chosen before start. Only the HTTPS service has a certificate to hand to the client, so the
    // environment variable below is set from that one.
    m_plain.setPlainHttp(true);
    QVERIFY2(m_https.start(), qPrintable(m_https.errorString()));
    QVERIFY2(m_plain.start(), qPrintable(m_plain.errorString()));
    qputenv("QUILLVANE_CA_CERTIFICATES", m_https.certificatePath().toLocal8Bit());
}

// Runs before every data row. Rows change the mode and requestAsTheServiceReceivesIt also changes
// the key, so both are set back on both services.
void TestOpenAiApi::init()
{
    for (LocalAssistantService *service : {&m_https, &m_plain}) {
        service->setOpenAiMode(OpenAiMode::Answer);
        service->setOpenAiKey(kKey);
    }
}

void TestOpenAiApi::cleanupTestCase()
{
    // Ends the capture as soon as the last test is over instead of when this object is destroyed.
    m_messages.reset();
}

void TestOpenAiApi::requestAsTheServiceReceivesIt_data()
{
    QTest::addColumn<bool>("plain");
    QTest::addColumn<QString>("baseSuffix"); // after the service's own base URL
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QList<ChatMessage>>("conversation");
    QTest::addColumn<QByteArray>("messages"); // as the service reads them

    using Role = ChatMessage::Role;
    QTest::newRow("https with a key") << false << "" << kKey << kModel << prompt(kPrompt)
                                      << QByteArray(R"([{"content":"Fix this: teh cat","role":"user"}])");
    // The service is given the empty key as well, so the request is answered and the test can
    // check that no Authorization header was sent, not even an empty one.
    QTest::newRow("no key, no Authorization")
        << false << ""
        << "" << kModel << prompt(kPrompt) << QByteArray(R"([{"content":"Fix this: teh cat","role":"user"}])");
    QTest::newRow("plain http on 127.0.0.1 with a key")
        << true << "" << kKey << "local-small" << prompt(kPrompt)
        << QByteArray(R"([{"content":"Fix this: teh cat","role":"user"}])");
    // A base address ending in a slash must still lead to /v1/chat/completions, without a doubled
    // slash. The empty model is sent as an empty string, not left out. The quotes, the backslash
    // and the line break must survive the JSON escaping.
    QTest::newRow("trailing slash, empty model")
        << false << "/" << kKey << "" << prompt(QStringLiteral("Quotes \" and \\ and caf\u00E9 \U0001F375\nline two"))
        << QByteArray(R"([{"content":"Quotes \" and \\ and café 🍵\nline two","role":"user"}])");
    // Three messages with alternating roles, which must arrive in the order given.
    QTest::newRow("a follow-up sends the conversation")
        << false << "" << kKey << kModel
        << QList<ChatMessage>{{Role::User, QStringLiteral("Name a tea.")}, {Role::Assistant, QStringLiteral("Sencha.")},
               {Role::User, QStringLiteral("Where from?")}}
        << QByteArray(R"([{"content":"Name a tea.","role":"user"},{"content":"Sencha.","role":"assistant"},)"
                      R"({"content":"Where from?","role":"user"}])");
}

void TestOpenAiApi::requestAsTheServiceReceivesIt()
{
    QFETCH(bool, plain);
    QFETCH(QString, baseSuffix);
    QFETCH(QString, key);
    QFETCH(QString, model);
    QFETCH(QList<ChatMessage>, conversation);
    QFETCH(QByteArray, messages);

    LocalAssistantService &service = plain ? m_plain : m_https;
    // Sets the key the service expects to the one this row sends, so that the reply is a plain
    // answer in every row.
    service.setOpenAiKey(key);
    OpenAiApi api(m_network);
    SignalLog log(api);
    QSignalSpy received(&service, &LocalAssistantService::requestReceived);
    api.send(settingsFor(service.openAiBaseUrl() + baseSuffix, key, model), conversation);
    QVERIFY(log.waitForEnd());
    // Counted after the extra wait of waitForEnd, so a request sent twice would show here.
    QCOMPARE(received.size(), 1);

    const LocalServiceRequest request = service.lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, QByteArray("/v1/chat/completions"));
    QCOMPARE(request.hasHeader("Authorization"), !key.isEmpty());
    if (!key.isEmpty())
        QCOMPARE(request.header("Authorization"), "Bearer " + key.toUtf8());
    QCOMPARE(request.header("Accept"), QByteArray("text/event-stream"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    // Compared as JSON objects, so the order of the fields does not matter, but a field too many
    // does: a temperature or a system message nobody asked for would fail here.
    const QJsonObject expected{
        {"model", model}, {"stream", true}, {"messages", QJsonDocument::fromJson(messages).array()}};
    QCOMPARE(QJsonDocument::fromJson(request.body).object(), expected);
    QCOMPARE(log.finals(), QStringList{"finished:chatcmpl-local"});
}

void TestOpenAiApi::instructionsAndTemperature_data()
{
    QTest::addColumn<QString>("instructions");
    QTest::addColumn<double>("temperature"); // below 0: none
    QTest::addColumn<QList<ChatMessage>>("conversation");
    QTest::addColumn<QByteArray>("body"); // exactly as the service receives it

    using Role = ChatMessage::Role;
    // Built by the program's own function. The expected body below spells the result out: the
    // user's words, a line break, then the language rule.
    const QString rule = ServiceSettings::standingInstructions(
        QStringLiteral("Be brief."), ServiceSettings::AnswerLanguage::TextLanguage, QString());
    // The body is compared byte for byte. QJsonObject keeps its keys sorted, which gives the order
    // messages, model, stream, temperature, and within a message content before role.
    QTest::newRow("neither") << "" << -1.0 << prompt(kPrompt)
                             << QByteArray(R"({"messages":[{"content":"Fix this: teh cat","role":"user"}],)"
                                           R"("model":"llama3.2:3b","stream":true})");
    QTest::newRow("instructions with the language rule")
        << rule << -1.0 << prompt(kPrompt)
        << QByteArray(R"({"messages":[{"content":"Be brief.\nAnswer in the language of the text you are given.",)"
                      R"("role":"system"},{"content":"Fix this: teh cat","role":"user"}],)"
                      R"("model":"llama3.2:3b","stream":true})");
    // Without words of the user's own the rule stands alone, with no line break in front of it.
    QTest::newRow("a named language alone")
        << ServiceSettings::standingInstructions(QString(), ServiceSettings::AnswerLanguage::Named, "Spanish") << -1.0
        << prompt(kPrompt)
        << QByteArray(R"({"messages":[{"content":"Answer in Spanish.","role":"system"},)"
                      R"({"content":"Fix this: teh cat","role":"user"}],"model":"llama3.2:3b","stream":true})");
    QTest::newRow("temperature") << "" << 0.7 << prompt(kPrompt)
                                 << QByteArray(R"({"messages":[{"content":"Fix this: teh cat","role":"user"}],)"
                                               R"("model":"llama3.2:3b","stream":true,"temperature":0.7})");
    // Zero is a real temperature and must not be taken for "not set". Compare the first row, where
    // the field is missing altogether.
    QTest::newRow("temperature 0 is sent")
        << "" << 0.0 << prompt(kPrompt)
        << QByteArray(R"({"messages":[{"content":"Fix this: teh cat","role":"user"}],)"
                      R"("model":"llama3.2:3b","stream":true,"temperature":0})");
    // Four messages go out for a conversation of three: the instructions are put in front once and
    // not repeated before each user message.
    QTest::newRow("a follow-up: the system message first, once")
        << "Be brief." << 1.2
        << QList<ChatMessage>{{Role::User, QStringLiteral("Name a tea.")}, {Role::Assistant, QStringLiteral("Sencha.")},
               {Role::User, QStringLiteral("Where from?")}}
        << QByteArray(R"({"messages":[{"content":"Be brief.","role":"system"},{"content":"Name a tea.","role":"user"},)"
                      R"({"content":"Sencha.","role":"assistant"},{"content":"Where from?","role":"user"}],)"
                      R"("model":"llama3.2:3b","stream":true,"temperature":1.2})");
}

void TestOpenAiApi::instructionsAndTemperature()
{
    QFETCH(QString, instructions);
    QFETCH(double, temperature);
    QFETCH(QList<ChatMessage>, conversation);
    QFETCH(QByteArray, body);

    ServiceSettings settings = settingsFor(m_https.openAiBaseUrl(), kKey);
    settings.instructions = instructions;
    // -1.0 in a row leaves the setting untouched, so the default is tested too: it must send no
    // temperature field.
    if (temperature >= 0)
        settings.temperature = temperature;
    OpenAiApi api(m_network);
    SignalLog log(api);
    api.send(settings, conversation);
    QVERIFY(log.waitForEnd());
    QCOMPARE(m_https.lastRequest().body, body);
    QCOMPARE(log.finals(), QStringList{"finished:chatcmpl-local"});
}

void TestOpenAiApi::thinkingStaysApart_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("thinking");

    const QString thinking = LocalAssistantService::openAiThinking();
    // The line breaks just inside the tags belong to the thinking and are passed on as they came.
    // The tags themselves appear in neither text.
    QTest::newRow("think tags") << int(OpenAiMode::ThinkTags) << kAnswer << "\n" + thinking + "\n";
    QTest::newRow("reasoning_content") << int(OpenAiMode::ReasoningContent) << kAnswer << thinking;
    // All the text is thinking, so the answer stays empty. For the client this is still a finished
    // reply and not an error.
    QTest::newRow("think never closed") << int(OpenAiMode::ThinkingOnly) << QString() << thinking;
}

// Each form a reasoning model streams its thinking in: the answer never holds it.
void TestOpenAiApi::thinkingStaysApart()
{
    QFETCH(int, mode);
    QFETCH(QString, answer);
    QFETCH(QString, thinking);

    m_https.setOpenAiMode(OpenAiMode(mode));
    OpenAiApi api(m_network);
    SignalLog log(api);
    QString seen;
    // SignalLog does not record thinking, so it is gathered here and joined in the same way as the
    // answer's pieces.
    connect(&api, &ServiceClient::streamingThinking, &api, [&seen](const QString &text) { seen += text; });
    api.send(settingsFor(m_https.openAiBaseUrl(), kKey), prompt(kPrompt));
    QVERIFY(log.waitForEnd());
    QCOMPARE(log.streamed(), answer);
    QCOMPARE(seen, thinking);
    QCOMPARE(log.finals(), QStringList{"finished:chatcmpl-local"});
}

void TestOpenAiApi::replies_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("transferTimeoutMs"); // 0: the client's own
    QTest::addColumn<QString>("streamed");
    QTest::addColumn<QString>("final");

    // {port} is filled in by replies(), as the service's port is not a fixed number.
    const QString keyError = QStringLiteral("error:Invalid API key, please check it against 127.0.0.1:{port}.");
    QTest::newRow("streamed answer") << int(OpenAiMode::Answer) << kKey << 0 << kAnswer << "finished:chatcmpl-local";
    // The é takes two bytes in UTF-8 and the tea cup four, so a cut can fall inside a character.
    // The client must join the bytes before it decodes them, and must accept CR LF as a line end.
    QTest::newRow("cut everywhere, CR LF, characters split")
        << int(OpenAiMode::Chopped) << kKey << 0
        << QStringLiteral("Local development answer, not a real model.\nCaf\u00E9 \U0001F375 You sent: "
                          "\u201CFix this: teh cat\u201D\nModel: llama3.2:3b, messages: 1.")
        << "finished:chatcmpl-local";
    QTest::newRow("slow pieces within the timeout")
        << int(OpenAiMode::Slow) << kKey << 0 << kAnswer << "finished:chatcmpl-local";
    // The same slow service as in the row above, but with a timeout of 1000 ms. It strikes before
    // any text has come, so nothing is streamed.
    QTest::newRow("slow pieces past the timeout")
        << int(OpenAiMode::Slow) << kKey << 1000 << QString() << QStringLiteral("error:") + kStalled;
    QTest::newRow("401 with an error object") << int(OpenAiMode::Unauthorized) << kKey << 0 << QString() << keyError;
    // The service is in its normal mode here and in the next row, and refuses because of the key
    // alone. The user reads the same words in all three cases.
    QTest::newRow("401 for a wrong key") << int(OpenAiMode::Answer) << "sk-wrong" << 0 << QString() << keyError;
    QTest::newRow("401 for no key") << int(OpenAiMode::Answer) << "" << 0 << QString() << keyError;
    QTest::newRow("500 with an error object")
        << int(OpenAiMode::ServerError) << kKey << 0 << QString() << "error:The local model failed on purpose.";
    // Text streamed before the error object stays with the window, and the error follows as the
    // only final signal.
    QTest::newRow("error object mid-stream")
        << int(OpenAiMode::ErrorEvent) << kKey << 0 << "Local development answer, not a real model.\n"
        << "error:The local model stopped on purpose.";
    QTest::newRow("connection cut mid-answer")
        << int(OpenAiMode::Cut) << kKey << 0
        << "Local development answer, not a real model.\nYou sent: \u201CFix this: teh cat\u201D\n"
        << QStringLiteral("error:") + kCutShort;
    // All of the text arrived, yet the client cannot know that: without a finish reason or [DONE]
    // it reports the answer as cut short, just as for a lost connection.
    QTest::newRow("body ends without a finish reason or [DONE]")
        << int(OpenAiMode::Unfinished) << kKey << 0 << kAnswer << QStringLiteral("error:") + kCutShort;
    // Only "stop" makes a whole answer: the text of any other ending stays, with a word on why.
    QTest::newRow("finish reason length") << int(OpenAiMode::Length) << kKey << 0 << kAnswer
                                          << "error:The answer was cut short by the service's length limit.";
    QTest::newRow("finish reason content_filter") << int(OpenAiMode::ContentFilter) << kKey << 0 << kAnswer
                                                  << "error:The answer was cut short by the service's content filter.";
    // [DONE] shows that the stream ended in order, but not why. This gets a milder text than a cut
    // connection does.
    QTest::newRow("[DONE] without a finish reason")
        << int(OpenAiMode::WithoutReason) << kKey << 0 << kAnswer
        << "error:The answer may be incomplete: the service ended it without saying it was finished.";
}

void TestOpenAiApi::replies()
{
    QFETCH(int, mode);
    QFETCH(QString, key);
    QFETCH(int, transferTimeoutMs);
    QFETCH(QString, streamed);
    QFETCH(QString, final);

    m_https.setOpenAiMode(OpenAiMode(mode));
    OpenAiApi api(m_network);
    if (transferTimeoutMs > 0)
        api.setTransferTimeout(transferTimeoutMs);
    SignalLog log(api);
    api.send(settingsFor(m_https.openAiBaseUrl(), key), prompt(kPrompt));
    QVERIFY(log.waitForEnd());

    QCOMPARE(log.streamed(), streamed);
    // The whole list is compared, so a second final signal after the right one fails as well.
    QCOMPARE(log.finals(), QStringList{QString(final).replace("{port}", QString::number(m_https.port()))});
}

// A runaway service is not read to its end: what was shown stays, and the window is told why.
// The service would send 64 MiB each time.
void TestOpenAiApi::longRepliesEndAtTheirLimit_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("answerShown");
    QTest::addColumn<QString>("final");

    const QString tooLong = QStringLiteral("error:The answer passed 16 MiB, so the rest was not read.");
    // Complete events, so text is shown until the limit is reached.
    QTest::newRow("events of answer, on and on") << int(OpenAiMode::HugeAnswer) << true << tooLong;
    // No event is ever complete, so nothing can be shown. The limit must therefore also count
    // bytes that are still waiting for the end of their line.
    QTest::newRow("one event that never ends its line") << int(OpenAiMode::HugeEvent) << false << tooLong;
    // No error text of the service's own is shown for this body, so the words are Qt's, with the
    // address and the status. The end comes as an ordinary error, not as the 16 MiB message.
    QTest::newRow("500 with an endless body")
        << int(OpenAiMode::HugeError) << false
        << "error:Error transferring https://127.0.0.1:{port}/v1/chat/completions - server replied: Internal Server "
           "Error";
}

void TestOpenAiApi::longRepliesEndAtTheirLimit()
{
    QFETCH(int, mode);
    QFETCH(bool, answerShown);
    QFETCH(QString, final);

    m_https.setOpenAiMode(OpenAiMode(mode));
    OpenAiApi api(m_network);
    SignalLog log(api);
    api.send(settingsFor(m_https.openAiBaseUrl(), kKey), prompt(kPrompt));
    QVERIFY(log.waitForEnd());

    QCOMPARE(log.finals(), QStringList{QString(final).replace("{port}", QString::number(m_https.port()))});
    if (answerShown) {
        // Well over a million characters must have been shown before the end, and never more than
        // 16 MiB, which is 16777216. The shown text may be shorter than what was read, since the
        // JSON around it is not shown.
        QVERIFY(log.streamed().size() > 1024 * 1024);
        QVERIFY(log.streamed().size() <= 16 * 1024 * 1024);
        // The service's text is nothing but the letter a, so any other character would be a part
        // of the event format that slipped into the answer.
        QCOMPARE(log.streamed().count(QLatin1Char('a')), log.streamed().size());
    } else {
        QCOMPARE(log.streamed(), QString());
    }
}

void TestOpenAiApi::refusedBeforeSending_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("final"); // empty: the request goes out
    QTest::addColumn<bool>("sent");

    QTest::newRow("key over http to another machine")
        << "http://192.0.2.10:11434/v1" << kKey << QStringLiteral("error:") + kHttpKeyRefused.arg("192.0.2.10:11434")
        << false;
    QTest::newRow("key over http to a name")
        << "http://models.example.test/v1" << kKey
        << QStringLiteral("error:") + kHttpKeyRefused.arg("models.example.test") << false;
    // A header value cannot hold a line break, so this key can never be sent. It is reported in
    // the same words as a key the service refused, though no service was asked.
    QTest::newRow("key with a line break")
        << "https://models.example.test/v1"
        << "sk-1\r\nX-Injected: yes"
        << "error:Invalid API key, please check it against models.example.test." << false;
    // Without a scheme the client does not guess one. The message gives an example of a full
    // address instead.
    QTest::newRow("no scheme") << "models.example.test/v1" << kKey
                               << "error:The service address must begin with https:// or http://, for example "
                                  "https://api.openai.com/v1."
                               << false;
    // The witness sees what does go out: a request without a key over http to another machine.
    QTest::newRow("no key over http to another machine") << "http://192.0.2.10:11434/v1"
                                                         << "" << QString() << true;
}

// A refused request never leaves the program: every request that does passes the witness.
void TestOpenAiApi::refusedBeforeSending()
{
    QFETCH(QString, base);
    QFETCH(QString, key);
    QFETCH(QString, final);
    QFETCH(bool, sent);

    // Must exist before the request is sent, as it sets the proxy. The network manager below is a
    // fresh one, so it has no open connection left over from another test.
    ProxyWitness witness;
    QNetworkAccessManager network;
    OpenAiApi api(network);
    SignalLog log(api);
    api.send(settingsFor(base, key), prompt(kPrompt));
    // Told after the call returns, as every other outcome is.
    QVERIFY(log.finals().isEmpty());
    QVERIFY(log.waitForEnd());
    // Qt tries a request again when the connection drops at once, as the witness drops it.
    QCOMPARE(witness.connections() > 0, sent);
    // In the row that goes out, the request fails at the witness. Only the number of its final
    // signals is checked, not the wording.
    if (!final.isEmpty())
        QCOMPARE(log.finals(), QStringList{final});
    else
        QCOMPARE(log.finals().size(), 1);
    // Holds for every row: a refused request gets no reply, and the witness closes without sending
    // one.
    QCOMPARE(log.pieces(), 0);
}

void TestOpenAiApi::secondSendEndsTheFirst()
{
    m_https.setOpenAiMode(OpenAiMode::Slow);
    OpenAiApi api(m_network);
    SignalLog log(api);
    QSignalSpy received(&m_https, &LocalAssistantService::requestReceived);
    api.send(settingsFor(m_https.openAiBaseUrl(), kKey), prompt(QStringLiteral("first")));
    // Makes sure the first request has reached the service, so that the second send meets one that
    // is really running.
    QVERIFY(received.wait(kReplyTimeoutMs));
    m_https.setOpenAiMode(OpenAiMode::Answer);
    api.send(settingsFor(m_https.openAiBaseUrl(), kKey), prompt(kPrompt));
    QVERIFY(log.waitForEnd());
    // One entry for two sends: the first request ends silently, with neither an error nor a finish
    // of its own.
    QCOMPARE(log.finals(), QStringList{"finished:chatcmpl-local"});
    // The answer to the second prompt alone. Any text of the first would stand in front of it and
    // fail the comparison.
    QCOMPARE(log.streamed(), kAnswer);
}

void TestOpenAiApi::tricklingServiceEnds_data()
{
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QStringList>("finals");
    QTest::newRow("at its time limit") << false << QStringList{QStringLiteral("error:") + kOvertime};
    QTest::newRow("cancelled") << true << QStringList();
}

// A reasoning model's server that sends a little thinking every second never lets the transfer
// timeout strike: the request's time limit ends it, or the user does. Either way the service sees
// the connection end.
void TestOpenAiApi::tricklingServiceEnds()
{
    QFETCH(bool, cancelled);
    QFETCH(QStringList, finals);

    // Long enough for the two pieces of thinking waited for below, at about one a second, and
    // short enough to strike during the test.
    constexpr int kLimitMs = 2500;
    m_https.setOpenAiMode(OpenAiMode::Trickle);
    OpenAiApi api(m_network);
    // Set before send, so that it applies to the request that follows.
    api.setTimeLimit(kLimitMs);
    SignalLog log(api);
    int thinking = 0;
    connect(&api, &ServiceClient::streamingThinking, this, [&thinking] { ++thinking; });
    QSignalSpy abandoned(&m_https, &LocalAssistantService::replyAbandoned);
    api.send(settingsFor(m_https.openAiBaseUrl(), kKey), prompt(kPrompt));
    // Shows that the stream is alive before it is ended, so the end cannot come from a service
    // that never answered.
    QTRY_VERIFY_WITH_TIMEOUT(thinking >= 2, kReplyTimeoutMs);
    // A cancelled request sends no final signal, so waiting for one would only run into the 30
    // seconds of waitForEnd.
    if (cancelled)
        api.cancel();
    else
        QVERIFY(log.waitForEnd());

    // The client must close the connection and not merely stop listening, or the service would go
    // on sending.
    QTRY_COMPARE_WITH_TIMEOUT(abandoned.size(), 1, kReplyTimeoutMs);
    // After a cancel the wait is 300 + 2500 = 2800 ms, past the moment the time limit would have
    // struck. A limit still running after the cancel would show up as an error.
    QTest::qWait(kAfterFinalMs + (cancelled ? kLimitMs : 0));
    QCOMPARE(log.finals(), finals);
    // However much thinking came, none of it may appear as answer text.
    QCOMPARE(log.streamed(), QString());
}

void TestOpenAiApi::noTraceShowsTheKey()
{
    // Marks where this test's messages begin, so that those of earlier tests are not searched.
    const qsizetype first = m_messages->count();
    OpenAiApi api(m_network);
    SignalLog log(api);
    api.send(settingsFor(m_https.openAiBaseUrl(), kKey), prompt(kPrompt));
    QVERIFY(log.waitForEnd());
    // The check sends the key in a request of its own, so its traces are searched along with those
    // of the client.
    OpenAiModelsCheck check(m_network);
    QSignalSpy checked(&check, &OpenAiModelsCheck::finished);
    check.start(m_https.openAiBaseUrl(), kKey);
    QVERIFY(checked.wait(kReplyTimeoutMs));

    const QStringList messages = m_messages->textsSince(first);
    // With no messages captured, the loop below would pass without having looked at anything.
    QVERIFY(!messages.isEmpty());
    for (const QString &message : messages)
        QVERIFY2(!message.contains(kKey), qPrintable(message));
}

void TestOpenAiApi::modelsCheck_data()
{
    QTest::addColumn<bool>("plain");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("base"); // {base}: the service's own
    QTest::addColumn<QString>("key");
    // The number of models found, or -1 when the check failed. An error text goes with -1 and an
    // empty one with success.
    QTest::addColumn<int>("models");
    QTest::addColumn<QString>("error");

    QTest::newRow("two models") << false << int(OpenAiMode::Answer) << "{base}" << kKey << 2 << "";
    QTest::newRow("plain http on 127.0.0.1") << true << int(OpenAiMode::Answer) << "{base}/" << kKey << 2 << "";
    QTest::newRow("wrong key") << false << int(OpenAiMode::Answer) << "{base}"
                               << "sk-wrong" << -1 << "Invalid API key, please check it against 127.0.0.1:{port}.";
    QTest::newRow("500") << false << int(OpenAiMode::ServerError) << "{base}" << kKey << -1
                         << "The local model failed on purpose.";
    // The check adds /models to whatever address it is given, so without /v1 it asks for a path
    // the service does not have. The message shows the full address, where the missing part can be
    // seen.
    QTest::newRow("address without /v1")
        << false << int(OpenAiMode::Answer) << "https://127.0.0.1:{port}" << kKey << -1
        << "Error transferring https://127.0.0.1:{port}/models - server replied: Not Found";
    // The limit for a list of models is 4 MiB, lower than the 16 MiB allowed for an answer.
    QTest::newRow("a 64 MiB list") << false << int(OpenAiMode::HugeAnswer) << "{base}" << kKey << -1
                                   << "The answer passed 4 MiB, so the rest was not read.";
}

void TestOpenAiApi::modelsCheck()
{
    QFETCH(bool, plain);
    QFETCH(int, mode);
    QFETCH(QString, base);
    QFETCH(QString, key);
    QFETCH(int, models);
    QFETCH(QString, error);

    LocalAssistantService &service = plain ? m_plain : m_https;
    // Takes its text by value, as replace changes the string in place. A text without either
    // placeholder comes back unchanged, so addresses and error messages can both go through it.
    const auto expand = [&service](QString text) {
        return text.replace("{base}", service.openAiBaseUrl()).replace("{port}", QString::number(service.port()));
    };
    service.setOpenAiMode(OpenAiMode(mode));
    OpenAiModelsCheck check(m_network);
    QSignalSpy finished(&check, &OpenAiModelsCheck::finished);
    QSignalSpy received(&service, &LocalAssistantService::requestReceived);
    check.start(expand(base), key);
    QVERIFY(finished.wait(kReplyTimeoutMs));
    // Time for a second finished signal, which the count below would show.
    QTest::qWait(kAfterFinalMs);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).toInt(), models);
    QCOMPARE(finished.first().at(1).toString(), expand(error));
    // One request per check, in the failing rows too: an error is reported and not tried again.
    QCOMPARE(received.size(), 1);
    QCOMPARE(service.lastRequest().method, QByteArray("GET"));
    // Every row has a key, the wrong one included, so the header is expected each time.
    QCOMPARE(service.lastRequest().header("Authorization"), "Bearer " + key.toUtf8());
}

QTEST_GUILESS_MAIN(TestOpenAiApi)
#include "tst_openaiapi.moc"

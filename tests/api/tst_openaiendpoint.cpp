// SPDX-License-Identifier: MIT
// Where requests to an OpenAI-compatible service go, and when one is not sent at all.
#include "api/OpenAiEndpoint.h"

#include <QTest>

namespace {

// %1 stands for the host, with the port when the address gives one. The rows compare whole
// strings, so a change to the wording here or in the endpoint code breaks them.
const QString kHttpKeyRefused
    = QStringLiteral("The API key is not sent over plain http to %1. Use https://, or no key.");
const QString kNotAnAddress
    = QStringLiteral("The service address must begin with https:// or http://, for example https://api.openai.com/v1.");

} // namespace

// QtTest pairs each slot with the _data slot of the same name and runs it once per row. The
// functions under test are called on the class itself, so no row needs a client, a server or an
// event loop.
class TestOpenAiEndpoint final : public QObject
{
    Q_OBJECT

private slots:
    void url_data();
    void url();
    void loopback_data();
    void loopback();
    void refusal_data();
    void refusal();
    void errorMessage_data();
    void errorMessage();
};

void TestOpenAiEndpoint::url_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty: OpenAI") << ""
                                   << "https://api.openai.com/v1/chat/completions";
    // Blanks alone count as no address, so the default is used here just as for an empty text.
    QTest::newRow("blanks: OpenAI") << "  \t"
                                    << "https://api.openai.com/v1/chat/completions";
    QTest::newRow("Ollama") << "http://localhost:11434/v1"
                            << "http://localhost:11434/v1/chat/completions";
    // The outer blanks and both slashes must go before the path is joined on; otherwise the result
    // would hold "v1///chat".
    QTest::newRow("trailing slashes") << " https://example.test/v1// "
                                      << "https://example.test/v1/chat/completions";
    QTest::newRow("no path") << "https://example.test"
                             << "https://example.test/chat/completions";
    // The path goes in before the "?". Appending to the text would put "/chat/completions" inside
    // the value of api-version.
    QTest::newRow("query kept") << "https://gw.example.test/openai/v1?api-version=2"
                                << "https://gw.example.test/openai/v1/chat/completions?api-version=2";
}

void TestOpenAiEndpoint::url()
{
    QFETCH(QString, base);
    QFETCH(QString, expected);
    QCOMPARE(OpenAiEndpoint::url(base, u"chat/completions").toString(), expected);
}

void TestOpenAiEndpoint::loopback_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("loopback");

    QTest::newRow("localhost") << "http://localhost:11434/v1" << true;
    QTest::newRow("LocalHost") << "http://LocalHost/v1" << true;
    QTest::newRow("127.0.0.1") << "http://127.0.0.1:1234/v1" << true;
    QTest::newRow("127.45.6.7") << "http://127.45.6.7/v1" << true;
    // The brackets belong to the URL's syntax, not to the address, so the host to compare is
    // "::1".
    QTest::newRow("::1") << "http://[::1]:8080/v1" << true;
    QTest::newRow("another machine") << "http://192.168.1.20:11434/v1" << false;
    QTest::newRow("a name") << "http://ollama.example.test/v1" << false;
    // This name and the next only begin like a loopback host. DNS may resolve them to any machine,
    // so matching by prefix would be wrong.
    QTest::newRow("a name under localhost") << "http://localhost.example.test/v1" << false;
    QTest::newRow("a name beginning with 127") << "http://127.0.0.1.example.test/v1" << false;
    QTest::newRow("all addresses") << "http://0.0.0.0/v1" << false;
}

void TestOpenAiEndpoint::loopback()
{
    QFETCH(QString, address);
    QFETCH(bool, loopback);
    QCOMPARE(OpenAiEndpoint::isLoopback(QUrl(address)), loopback);
}

void TestOpenAiEndpoint::refusal_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("refusal");

    // An empty refusal means that the request may be sent.
    QTest::newRow("https with a key") << "https://api.openai.com/v1"
                                      << "sk-1"
                                      << "";
    QTest::newRow("http on this computer with a key") << "http://localhost:11434/v1"
                                                      << "sk-1"
                                                      << "";
    QTest::newRow("http on 127.0.0.1 with a key") << "http://127.0.0.1:8080/v1"
                                                  << "sk-1"
                                                  << "";
    // Same address as the next row but no key: plain http alone is no reason to refuse.
    QTest::newRow("http elsewhere without a key") << "http://192.168.1.20:11434/v1"
                                                  << ""
                                                  << "";
    QTest::newRow("http elsewhere with a key") << "http://192.168.1.20:11434/v1"
                                               << "sk-1" << kHttpKeyRefused.arg("192.168.1.20:11434");
    QTest::newRow("HTTP elsewhere with a key") << "HTTP://gpu.example.test/v1"
                                               << "sk-1" << kHttpKeyRefused.arg("gpu.example.test");
    // In URL syntax the text before the first colon is the scheme, so "localhost" is read as one
    // here and not as the host.
    QTest::newRow("no scheme") << "localhost:11434/v1"
                               << "" << kNotAnAddress;
    QTest::newRow("another scheme") << "ftp://example.test/v1"
                                    << "" << kNotAnAddress;
    QTest::newRow("no host") << "https:///v1"
                             << "" << kNotAnAddress;
    // The address is fine, so the key alone causes this refusal. Sent as it is, its CR LF would
    // end the Authorization line and make "X-Evil: 1" a header of its own.
    QTest::newRow("key with a line feed")
        << "https://api.openai.com/v1"
        << "sk-1\r\nX-Evil: 1" << QStringLiteral("Invalid API key, please check it against api.openai.com.");
}

void TestOpenAiEndpoint::refusal()
{
    QFETCH(QString, base);
    QFETCH(QString, key);
    QFETCH(QString, refusal);
    // The address passes through url() first, so refusal() judges the completed address and not
    // the raw text of the row.
    QCOMPARE(OpenAiEndpoint::refusal(OpenAiEndpoint::url(base, u"models"), key), refusal);
}

void TestOpenAiEndpoint::errorMessage_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");

    QTest::newRow("OpenAI") << QByteArray(
        R"({"error":{"message":"You exceeded your quota.","type":"insufficient_quota"}})")
                            << "You exceeded your quota.";
    QTest::newRow("a string") << QByteArray(R"({"error":"model 'x' not found, try pulling it first"})")
                              << "model 'x' not found, try pulling it first";
    // A message at the top level counts here because "object" is "error"; the "no error" row has
    // such a message without that mark and gives an empty text.
    QTest::newRow("vLLM") << QByteArray(R"({"object":"error","message":"The model does not exist.","code":404})")
                          << "The model does not exist.";
    QTest::newRow("no message") << QByteArray(R"({"error":{"code":500}})") << "";
    QTest::newRow("no error") << QByteArray(R"({"message":"not an error object"})") << "";
    QTest::newRow("not JSON") << QByteArray("<html>502 Bad Gateway</html>") << "";
}

void TestOpenAiEndpoint::errorMessage()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QCOMPARE(OpenAiEndpoint::errorMessage(body), message);
}

QTEST_GUILESS_MAIN(TestOpenAiEndpoint)
#include "tst_openaiendpoint.moc"

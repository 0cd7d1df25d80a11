// SPDX-License-Identifier: MIT
// Two prompt keys on two services of the list, each a local service of its own, pressed in one
// run on the plugin wired to the real windows: each request goes to its key's service with that
// service's secret, and no secret reaches the other service. A key whose service was removed
// uses the first one and says so.
#include "LocalAssistantService.h"
#include "PromptWindows.h"
#include "WindowedPlugin.h"
#include "window/QuillvaneWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>

namespace {

const QByteArray kToken = "qv-token-of-hosted-5d1a";
const QByteArray kKey = "sk-key-of-local-8c2e";

// Every byte of every request the service received, headers included.
QByteArray everything(const LocalAssistantService &service)
{
    QByteArray bytes;
    for (const LocalServiceRequest &request : service.requests()) {
        bytes += request.method + ' ' + request.target + '\n';
        for (const auto &header : request.headers)
            bytes += header.first + ": " + header.second + '\n';
        bytes += request.body + '\n';
    }
    return bytes;
}

QuillvaneWindow *windowWithPrompt(const QString &prompt)
{
    for (QuillvaneWindow *window : PromptWindows::visible()) {
        if (PromptWindows::promptEditor(*window)->toPlainText() == prompt)
            return window;
    }
    return nullptr;
}

} // namespace

class TestTwoServices final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void eachKeyUsesItsOwnService_data();
    void eachKeyUsesItsOwnService();

private:
    bool pressWithText(WindowedPlugin &plugin, const QString &context, const QString &text);
    void verifyAnswered(const QString &prompt);

    LocalAssistantService m_hosted;
    LocalAssistantService m_local;
};

void TestTwoServices::initTestCase()
{
    m_hosted.setToken(QString::fromUtf8(kToken));
    QVERIFY2(m_hosted.start(), qPrintable(m_hosted.errorString()));
    // Both trusted through the one certificate file the plugin reads.
    m_local.useCertificateOf(m_hosted);
    m_local.setOpenAiKey(QString::fromUtf8(kKey));
    QVERIFY2(m_local.start(), qPrintable(m_local.errorString()));
    qputenv("QUILLVANE_SERVICE_DOMAIN", m_hosted.serviceDomain().toUtf8());
    qputenv("QUILLVANE_CA_CERTIFICATES", m_hosted.certificatePath().toUtf8());
}

void TestTwoServices::cleanup()
{
    qDeleteAll(PromptWindows::visible());
}

bool TestTwoServices::pressWithText(WindowedPlugin &plugin, const QString &context, const QString &text)
{
    const int before = PromptWindows::visible().size();
    // Offscreen no copy chord can be sent: the key sends the clipboard's text, as chosen.
    QGuiApplication::clipboard()->setText(text);
    plugin.press(context);
    return QTest::qWaitFor([before] { return PromptWindows::visible().size() > before; }, 10000);
}

void TestTwoServices::verifyAnswered(const QString &prompt)
{
    QuillvaneWindow *window = windowWithPrompt(prompt);
    QVERIFY2(window, qPrintable(prompt));
    QTRY_VERIFY_WITH_TIMEOUT(!PromptWindows::answerEditor(*window)->toPlainText().isEmpty()
            && PromptWindows::statusLabel(*window)->isHidden(),
        30000);
}

void TestTwoServices::eachKeyUsesItsOwnService_data()
{
    QTest::addColumn<QStringList>("order");
    QTest::newRow("the hosted key first") << QStringList{"HOSTED-KEY", "LOCAL-KEY", "ORPHAN-KEY"};
    QTest::newRow("the local key first") << QStringList{"LOCAL-KEY", "ORPHAN-KEY", "HOSTED-KEY"};
}

void TestTwoServices::eachKeyUsesItsOwnService()
{
    QFETCH(QStringList, order);
    const int hostedBefore = int(m_hosted.requests().size());
    const int localBefore = int(m_local.requests().size());

    const QJsonArray services{
        QJsonObject{{"id", "hosted"}, {"name", "Hosted"}, {"kind", "quillvane"}, {"api_key", QString(kToken)}},
        QJsonObject{{"id", "local"}, {"name", "Local"}, {"kind", "openai"}, {"base_url", m_local.openAiBaseUrl()},
            {"model", "local-default"}, {"api_key", QString(kKey)}}};
    WindowedPlugin plugin(QJsonObject{{"without_copy", "send"}, {"services", services}});
    const QMap<QString, QJsonObject> keys{
        {"HOSTED-KEY", QJsonObject{{"prompt", "Fix:"}, {"service_id", "hosted"}}},
        {"LOCAL-KEY", QJsonObject{{"prompt", "Shorten:"}, {"service_id", "local"}, {"model", "key-model"}}},
        {"ORPHAN-KEY", QJsonObject{{"prompt", "Explain:"}, {"service_id", "removed-since"}}},
    };
    const QMap<QString, QString> texts{
        {"HOSTED-KEY", "the hosted text"}, {"LOCAL-KEY", "the local text"}, {"ORPHAN-KEY", "the orphan text"}};
    for (auto key = keys.cbegin(); key != keys.cend(); ++key)
        plugin.place(key.key(), key.value());
    for (const QString &context : order)
        QVERIFY(pressWithText(plugin, context, texts.value(context)));
    for (const QString &context : order)
        verifyAnswered(keys.value(context).value("prompt").toString() + "\n\n" + texts.value(context));

    // The hosted service got the hosted key's text and the orphan's, with its own token.
    const QList<LocalServiceRequest> hosted = m_hosted.requests().mid(hostedBefore);
    QCOMPARE(hosted.size(), 2);
    QStringList hostedBodies;
    for (const LocalServiceRequest &request : hosted) {
        QCOMPARE(request.path(), QByteArray("/api/v2/search"));
        QCOMPARE(request.header("Authorization"), "Bearer " + kToken);
        hostedBodies.append(QUrl::fromPercentEncoding(QByteArray(request.body).replace('+', ' ')));
    }
    QVERIFY(hostedBodies.join('|').contains("the hosted text"));
    QVERIFY(hostedBodies.join('|').contains("the orphan text"));
    // The local service got the local key's text, its model and its key.
    const QList<LocalServiceRequest> local = m_local.requests().mid(localBefore);
    QCOMPARE(local.size(), 1);
    QCOMPARE(local.first().path(), QByteArray("/v1/chat/completions"));
    QCOMPARE(local.first().header("Authorization"), "Bearer " + kKey);
    const QJsonObject body = QJsonDocument::fromJson(local.first().body).object();
    QCOMPARE(body.value("model").toString(), QStringLiteral("key-model"));
    QVERIFY(local.first().body.contains("the local text"));

    // No secret, and no text, went to the other service.
    QVERIFY(!everything(m_hosted).contains(kKey));
    QVERIFY(!everything(m_hosted).contains("local text"));
    QVERIFY(!everything(m_local).contains(kToken));
    QVERIFY(!everything(m_local).contains("hosted text"));
    QVERIFY(!everything(m_local).contains("orphan text"));

    QCOMPARE(plugin.hostLog.count("The key's service was removed: it uses the default service"), 1);
}

QTEST_MAIN(TestTwoServices)
#include "tst_twoservices.moc"

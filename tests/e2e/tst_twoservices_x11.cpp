// SPDX-License-Identifier: MIT
// The real plugin binary on a real X server with two services in its list, each a local
// service of its own: two prompt keys tapped one after the other on the same selection, one on
// each service. Each request goes to its key's service with that service's secret only.
#include "LocalAssistantService.h"
#include "PluginProcess.h"
#include "SelectionClientProcess.h"
#include "TestHost.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrl>

namespace {

const QString kAction = QStringLiteral("io.quillvane.plugin.prompt");
const QString kSelection = QStringLiteral("Send the report by Friday.");
const QByteArray kToken = "qv-token-of-hosted-77b1";
const QByteArray kKey = "sk-key-of-local-3e90";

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

} // namespace

class TestTwoServicesX11 final : public QObject
{
    Q_OBJECT

private slots:
    void twoKeysTwoServices();
};

void TestTwoServicesX11::twoKeysTwoServices()
{
    LocalAssistantService hosted;
    hosted.setToken(QString::fromUtf8(kToken));
    QVERIFY2(hosted.start(), qPrintable(hosted.errorString()));
    LocalAssistantService local;
    local.useCertificateOf(hosted);
    local.setOpenAiKey(QString::fromUtf8(kKey));
    QVERIFY2(local.start(), qPrintable(local.errorString()));

    SelectionClientProcess editor;
    QVERIFY(editor.start());
    QVERIFY(editor.select(kSelection));

    TestHost host;
    QVERIFY(host.listen());
    PluginProcess plugin;
    plugin.environment().insert("QT_QPA_PLATFORM", "xcb");
    plugin.environment().insert("QUILLVANE_SERVICE_DOMAIN", hosted.serviceDomain());
    plugin.environment().insert("QUILLVANE_CA_CERTIFICATES", hosted.certificatePath());
    plugin.start(PluginProcess::hostArguments(host.port()));
    QVERIFY(!host.waitForEvent("getGlobalSettings").isEmpty());

    const QJsonArray services{
        QJsonObject{{"id", "s-hosted"}, {"name", "Hosted"}, {"kind", "quillvane"}, {"api_key", QString(kToken)}},
        QJsonObject{{"id", "s-local"}, {"name", "Local"}, {"kind", "openai"}, {"base_url", local.openAiBaseUrl()},
            {"model", "local-default"}, {"api_key", QString(kKey)}}};
    host.send({{"event", "didReceiveGlobalSettings"},
        {"payload", QJsonObject{{"settings", QJsonObject{{"services", services}}}}}});
    const QList<QPair<QString, QJsonObject>> keys{
        {"LOCAL-KEY", QJsonObject{{"prompt", "Shorten:"}, {"service_id", "s-local"}, {"model", "key-model"}}},
        {"HOSTED-KEY", QJsonObject{{"prompt", "Fix:"}, {"service_id", "s-hosted"}}}};
    for (const auto &[context, settings] : keys) {
        host.send({{"event", "willAppear"}, {"action", kAction}, {"context", context}, {"device", "D"},
            {"payload", QJsonObject{{"settings", settings}, {"coordinates", QJsonObject{{"column", 0}, {"row", 0}}}}}});
    }
    // Tapped one after the other: the second key copies before any window takes the focus.
    for (const auto &[context, settings] : keys) {
        host.send({{"event", "keyUp"}, {"action", kAction}, {"context", context}, {"device", "D"},
            {"payload", QJsonObject{{"settings", settings}}}});
    }

    QTRY_COMPARE_WITH_TIMEOUT(hosted.requests().size(), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(local.requests().size(), 1, 20000);
    const LocalServiceRequest toHosted = hosted.requests().first();
    QCOMPARE(toHosted.path(), QByteArray("/api/v2/search"));
    QCOMPARE(toHosted.header("Authorization"), "Bearer " + kToken);
    QVERIFY(QUrl::fromPercentEncoding(QByteArray(toHosted.body).replace('+', ' ')).contains("Fix:\n\n" + kSelection));
    const LocalServiceRequest toLocal = local.requests().first();
    QCOMPARE(toLocal.path(), QByteArray("/v1/chat/completions"));
    QCOMPARE(toLocal.header("Authorization"), "Bearer " + kKey);
    const QJsonObject body = QJsonDocument::fromJson(toLocal.body).object();
    QCOMPARE(body.value("model").toString(), QStringLiteral("key-model"));
    QVERIFY(toLocal.body.contains("Shorten:"));
    QVERIFY(!everything(hosted).contains(kKey));
    QVERIFY(!everything(local).contains(kToken));

    host.closeClient();
    QVERIFY(plugin.waitForExit());
    QCOMPARE(plugin.exitCode(), 0);
    for (const QByteArray &secret : {kToken, kKey})
        QVERIFY(!plugin.logText().contains(QString::fromUtf8(secret)));
}

QTEST_MAIN(TestTwoServicesX11)
#include "tst_twoservices_x11.moc"

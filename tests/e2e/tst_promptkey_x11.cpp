// SPDX-License-Identifier: MIT
#include "LocalAssistantService.h"
#include "PluginProcess.h"
#include "SelectionClientProcess.h"
#include "TestHost.h"
#include "XWindows.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString kToken = QStringLiteral("x11-session-token-5d1e");
const QString kAction = QStringLiteral("io.quillvane.plugin.prompt");
const QString kContext = QStringLiteral("KEY-CTX-1");
const QString kPrompt = QStringLiteral("Make it friendlier:");
const QString kSelection = QStringLiteral("The meeting moved to Thursday.\nBring the report.");

} // namespace

// The whole road of a prompt key on a real X server: the host presses the key while another
// application holds a selection; the plugin copies it, opens its window and asks the service.
class TestPromptKeyX11 final : public QObject
{
    Q_OBJECT

private slots:
    void promptKeyReleaseEndToEnd();
};

void TestPromptKeyX11::promptKeyReleaseEndToEnd()
{
    LocalAssistantService service;
    service.setToken(kToken);
    QVERIFY2(service.start(), qPrintable(service.errorString()));
    QSignalSpy requests(&service, &LocalAssistantService::requestReceived);

    SelectionClientProcess editor;
    QVERIFY(editor.start());
    QVERIFY(editor.select(kSelection));

    TestHost host;
    QVERIFY(host.listen());
    PluginProcess plugin;
    plugin.environment().insert("QT_QPA_PLATFORM", "xcb");
    plugin.environment().insert("QUILLVANE_SERVICE_DOMAIN", service.serviceDomain());
    plugin.environment().insert("QUILLVANE_CA_CERTIFICATES", service.certificatePath());
    plugin.start(PluginProcess::hostArguments(host.port()));
    QVERIFY(!host.waitForEvent("getGlobalSettings").isEmpty());

    host.send({{"event", "didReceiveGlobalSettings"},
        {"payload", QJsonObject{{"settings", QJsonObject{{"quillvane_api_token", kToken}}}}}});
    const QJsonObject payload{
        {"settings", QJsonObject{{"prompt", kPrompt}}}, {"coordinates", QJsonObject{{"column", 0}, {"row", 0}}}};
    host.send(
        {{"event", "willAppear"}, {"action", kAction}, {"context", kContext}, {"device", "D"}, {"payload", payload}});
    host.send({{"event", "keyUp"}, {"action", kAction}, {"context", kContext}, {"device", "D"}, {"payload", payload}});

    QVERIFY(requests.wait(20000));
    const LocalServiceRequest request = service.lastRequest();
    QCOMPARE(request.path(), QByteArray("/api/v2/search"));
    QCOMPARE(request.header("Authorization"), "Bearer " + kToken.toUtf8());
    QCOMPARE(request.prompt(), kPrompt + "\n\n" + kSelection);

    QRect window;
    QVERIFY(QTest::qWaitFor(
        [&] { return (window = XWindows::mappedWindowGeometry("AI Quillvane")).width() >= 750; }, 10000));
    QTest::qWait(500);
    const QString shot = QDir::current().filePath("promptkey-window.png");
    QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).copy(window).save(shot));
    qInfo("window screenshot: %s", qPrintable(shot));

    QStringList hostLog;
    for (const QJsonObject &frame : host.framesWithEvent("logMessage"))
        hostLog.append(frame.value("payload").toObject().value("message").toString());
    QCOMPARE(hostLog,
        (QStringList{kContext + " " + kAction, "Opening Quillvane custom prompt window",
            QStringLiteral("Captured selected text: %1 characters").arg(kSelection.size())}));

    host.closeClient();
    QVERIFY(plugin.waitForExit());
    QCOMPARE(plugin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(plugin.exitCode(), 0);
    const QString log = plugin.logText();
    QVERIFY(log.endsWith("] Info: Disconnected from Stream Deck, shutting down plugin\n"));
    QVERIFY(!log.contains(kToken));
    QVERIFY(!log.contains("Thursday"));
}

QTEST_MAIN(TestPromptKeyX11)
#include "tst_promptkey_x11.moc"

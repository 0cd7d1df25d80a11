// SPDX-License-Identifier: MIT
// The real plugin binary against a host that fails: the host vanishes without a close frame, or
// it sends what no host should. The plugin must end cleanly in the first case and go on
// serving in the second.
#include "HostLink.h"
#include "HostileFrames.h"
#include "PluginProcess.h"
#include "TestHost.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

namespace {

const QString kUUID = QStringLiteral("io.quillvane.plugin");
const QString kPrompt = QStringLiteral("io.quillvane.plugin.prompt");
const QString kToken = QStringLiteral("host-fault-secret-19ab");
const QString kShutdownLine = QStringLiteral("] Info: Disconnected from Stream Deck, shutting down plugin\n");
// A plugin that never notices the loss fails this; how soon it ends is printed, for
// tools/harden.sh to report, not asserted.
constexpr int kExitLimitMs = 10000;
// Hostile frames take a while under the sanitizers: 16 MiB of JSON is parsed and traced.
constexpr int kServeLimitMs = 120000;

enum class Loss { ProcessKilled, ConnectionReset, ConnectionClosed };

// The token the plugin holds, as a settings page asks for it with Show: proves the plugin serves
// the frame and kept its state.
QString tokenShownToSettingsPage(TestHost &host)
{
    host.send({{"event", "propertyInspectorDidAppear"}, {"action", kPrompt}, {"context", "CTX"}, {"device", "D"}});
    host.send({{"event", "sendToPlugin"}, {"action", kPrompt}, {"context", "CTX"},
        {"payload", QJsonObject{{"reveal", "quillvane"}}}});
    for (;;) {
        const QJsonObject payload
            = host.waitForEvent(QStringLiteral("sendToPropertyInspector"), kServeLimitMs).value("payload").toObject();
        if (payload.isEmpty() || payload.contains("revealed"))
            return payload.value("revealed").toObject().value("value").toString();
    }
}

} // namespace

class TestHostFaults final : public QObject
{
    Q_OBJECT

private slots:
    void hostVanishes_data();
    void hostVanishes();
    void hostileFrames_data();
    void hostileFrames();
};

void TestHostFaults::hostVanishes_data()
{
    QTest::addColumn<int>("loss");

    QTest::newRow("host process killed") << int(Loss::ProcessKilled);
    QTest::newRow("connection reset") << int(Loss::ConnectionReset);
    QTest::newRow("connection closed without a close frame") << int(Loss::ConnectionClosed);
}

void TestHostFaults::hostVanishes()
{
    QFETCH(int, loss);

    QProcess hostProcess;
    TestHost host;
    HostLink link;
    PluginProcess plugin;
    if (Loss(loss) == Loss::ProcessKilled) {
        hostProcess.start(QStringLiteral(QUILLVANE_HOST_PROCESS));
        QVERIFY(QTest::qWaitFor([&hostProcess] { return hostProcess.canReadLine(); }, 10000));
        const quint16 port = hostProcess.readLine().trimmed().toUShort();
        plugin.start(PluginProcess::hostArguments(port, kUUID));
        QVERIFY(QTest::qWaitFor([&hostProcess] { return hostProcess.canReadLine(); }, 10000));
        QCOMPARE(hostProcess.readLine().trimmed(), QByteArray("registered"));
    } else {
        QVERIFY(host.listen());
        QVERIFY(link.listen(host.port()));
        plugin.start(PluginProcess::hostArguments(link.port(), kUUID));
        QVERIFY(!host.waitForEvent(QStringLiteral("getGlobalSettings")).isEmpty());
    }

    QElapsedTimer sinceLoss;
    sinceLoss.start();
    switch (Loss(loss)) {
    case Loss::ProcessKilled:
        hostProcess.kill();
        break;
    case Loss::ConnectionReset:
        link.resetPlugin();
        break;
    case Loss::ConnectionClosed:
        link.closePlugin();
        break;
    }
    QVERIFY(plugin.waitForExit(kExitLimitMs));
    qInfo("plugin ended %lld ms after the host was lost", static_cast<long long>(sinceLoss.elapsed()));
    QCOMPARE(plugin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(plugin.exitCode(), 0);
    QVERIFY2(plugin.logText().endsWith(kShutdownLine), qPrintable(plugin.logText()));
}

void TestHostFaults::hostileFrames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("endsSession");

    for (const HostileFrames::Case &hostile : HostileFrames::cases())
        QTest::newRow(hostile.name) << hostile.bytes << hostile.endsSession;
}

void TestHostFaults::hostileFrames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, endsSession);

    TestHost host;
    QVERIFY(host.listen());
    HostLink link;
    QVERIFY(link.listen(host.port()));
    PluginProcess plugin;
    plugin.start(PluginProcess::hostArguments(link.port(), kUUID));
    QVERIFY(!host.waitForEvent(QStringLiteral("getGlobalSettings")).isEmpty());
    host.send({{"event", "didReceiveGlobalSettings"},
        {"payload", QJsonObject{{"settings", QJsonObject{{"quillvane_api_token", kToken}}}}}});
    QCOMPARE(tokenShownToSettingsPage(host), kToken);

    link.injectToPlugin(bytes);

    if (endsSession) {
        QVERIFY(plugin.waitForExit(kServeLimitMs));
        QCOMPARE(plugin.exitStatus(), QProcess::NormalExit);
        QCOMPARE(plugin.exitCode(), 0);
        QVERIFY(host.waitForDisconnect());
        QCOMPARE(host.clientCloseCode(), QWebSocketProtocol::CloseCodeWrongDatatype);
        QVERIFY2(plugin.logText().endsWith(kShutdownLine), qPrintable(plugin.logText()));
        return;
    }
    QCOMPARE(tokenShownToSettingsPage(host), kToken);
    QCOMPARE(plugin.process().state(), QProcess::Running);
    host.closeClient();
    QVERIFY(plugin.waitForExit(kExitLimitMs));
    QCOMPARE(plugin.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestHostFaults)
#include "tst_hostfaults.moc"

// SPDX-License-Identifier: MIT
#include "PluginProcess.h"
#include "TestHost.h"

#include <QTest>

namespace {

const QString kUUID = QStringLiteral("io.quillvane.plugin");
const QString kPrompt = QStringLiteral("io.quillvane.plugin.prompt");

} // namespace

// A whole session of the real binary with a host: token in, token out, shutdown.
class TestHostSession final : public QObject
{
    Q_OBJECT

private slots:
    void tokenRoundTripAndShutdown();
};

void TestHostSession::tokenRoundTripAndShutdown()
{
    const QString storedToken = QStringLiteral("stored-secret-7f3a");
    const QString newToken = QStringLiteral("typed-secret-91c2");

    TestHost host;
    QVERIFY(host.listen());
    PluginProcess plugin;
    plugin.start(PluginProcess::hostArguments(host.port(), kUUID));
    QVERIFY(!host.waitForEvent("getGlobalSettings").isEmpty());

    host.send({{"event", "didReceiveGlobalSettings"},
        {"payload", QJsonObject{{"settings", QJsonObject{{"quillvane_api_token", storedToken + "\n"}}}}}});
    host.send({{"event", "propertyInspectorDidAppear"}, {"action", kPrompt}, {"context", "CTX-1"}, {"device", "D"}});
    QJsonObject toInspector = host.waitForEvent("sendToPropertyInspector");
    QCOMPARE(toInspector,
        (QJsonObject{{"event", "sendToPropertyInspector"}, {"action", kPrompt}, {"context", "CTX-1"},
            {"payload", QJsonObject{{"quillvane_api_token", storedToken}}}}));

    const QJsonObject settings{{"prompt", "Summarise"}, {"api_token", newToken}};
    host.send({{"event", "willAppear"}, {"action", kPrompt}, {"context", "CTX-1"}, {"device", "D"},
        {"payload", QJsonObject{{"settings", settings}}}});
    host.send({{"event", "didReceiveSettings"}, {"action", kPrompt}, {"context", "CTX-1"}, {"device", "D"},
        {"payload", QJsonObject{{"settings", settings}}}});
    const QJsonObject write = host.waitForEvent("setGlobalSettings");
    QCOMPARE(write,
        (QJsonObject{{"event", "setGlobalSettings"}, {"context", kUUID},
            {"payload", QJsonObject{{"quillvane_api_token", newToken}}}}));

    host.send({{"event", "propertyInspectorDidAppear"}, {"action", kPrompt}, {"context", "CTX-1"}, {"device", "D"}});
    toInspector = host.waitForEvent("sendToPropertyInspector");
    QCOMPARE(toInspector.value("payload").toObject().value("quillvane_api_token").toString(), newToken);

    host.closeClient();
    QVERIFY(plugin.waitForExit());
    QCOMPARE(plugin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(plugin.exitCode(), 0);
    QCOMPARE(host.framesWithEvent("setGlobalSettings").size(), 1);

    const QString log = plugin.logText();
    QVERIFY2(log.endsWith("] Info: Disconnected from Stream Deck, shutting down plugin\n"), qPrintable(log));
    QVERIFY(log.contains("Info: Found Quillvane API Token in global settings\n"));
    QVERIFY(log.contains("Info: Updating Quillvane API Token\n"));
    for (const QString &secret : {storedToken, newToken})
        QVERIFY2(!log.contains(secret), qPrintable(log));
}

QTEST_GUILESS_MAIN(TestHostSession)
#include "tst_hostsession.moc"

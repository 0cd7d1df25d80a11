// SPDX-License-Identifier: MIT
// The real binary at idle loads only what it uses: the keychain's library (libsecret, and GIO
// with it) comes in when the global settings give the keychain something to read, or a settings
// page is shown, and not before. Read from the process's own memory map, where the system has one.
#include "PluginProcess.h"
#include "TestHost.h"

#include <QFile>
#include <QJsonArray>
#include <QTest>

namespace {

const QString kUUID = QStringLiteral("io.quillvane.plugin");
const QString kPrompt = QStringLiteral("io.quillvane.plugin.prompt");
const QString kOther = QStringLiteral("io.quillvane.plugin.other");

// The libraries of the keychain's Linux back end that Qt and the plugin's own code never load.
const QStringList kKeychainLibraries{QStringLiteral("libsecret-1.so"), QStringLiteral("libgio-2.0.so")};

QString mapsOf(const QProcess &process)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(process.processId()));
    return maps.open(QIODevice::ReadOnly) ? QString::fromUtf8(maps.readAll()) : QString();
}

QStringList keychainLibrariesIn(const QString &maps)
{
    QStringList found;
    for (const QString &library : kKeychainLibraries) {
        if (maps.contains(library))
            found.append(library);
    }
    return found;
}

} // namespace

class TestIdleLibraries final : public QObject
{
    Q_OBJECT

private slots:
    void keychainLoadedOnlyWhenAsked_data();
    void keychainLoadedOnlyWhenAsked();
};

void TestIdleLibraries::keychainLoadedOnlyWhenAsked_data()
{
    QTest::addColumn<QJsonObject>("global");
    QTest::addColumn<bool>("pageShown");
    QTest::addColumn<bool>("keychainAsked");

    const QJsonObject withoutKey{{"id", "own"}, {"kind", "openai"}, {"base_url", "http://127.0.0.1:9/v1"}};
    QTest::newRow("empty global settings") << QJsonObject() << false << false;
    QTest::newRow("services without a secret")
        << QJsonObject{{"services", QJsonArray{withoutKey}}, {"without_copy", "send"}} << false << false;
    QTest::newRow("a secret to move") << QJsonObject{{"quillvane_api_token", "tok-idle-5e1c"}} << false << true;
    QTest::newRow("a keychain mark") << QJsonObject{{"keychain", QJsonObject{{"quillvane", true}}}} << false << true;
    QTest::newRow("a settings page shown") << QJsonObject() << true << true;
}

// A key is placed and pressed that opens nothing (it only logs, as any idle plugin would), then
// the plugin idles.
void TestIdleLibraries::keychainLoadedOnlyWhenAsked()
{
    QFETCH(QJsonObject, global);
    QFETCH(bool, pageShown);
    QFETCH(bool, keychainAsked);
    if (!QFile::exists(QStringLiteral("/proc/self/maps")))
        QSKIP("this system shows no process's memory map");
    const bool keychainBuilt = qEnvironmentVariable("QUILLVANE_TEST_KEYCHAIN") == QLatin1String("ON");

    TestHost host;
    QVERIFY(host.listen());
    PluginProcess plugin;
    plugin.start(PluginProcess::hostArguments(host.port(), kUUID));
    QVERIFY(!host.waitForEvent("getGlobalSettings").isEmpty());
    host.send({{"event", "didReceiveGlobalSettings"}, {"payload", QJsonObject{{"settings", global}}}});
    host.sendActionEvent("willAppear", kPrompt, "PROMPT", {{"prompt", "Fix:"}});
    host.sendActionEvent("willAppear", kOther, "OTHER", {});
    if (pageShown)
        host.send({{"event", "propertyInspectorDidAppear"}, {"action", kPrompt}, {"context", "PROMPT"},
            {"device", "DEVICE-PLUS"}});
    host.sendActionEvent("keyUp", kOther, "OTHER", {});
    QVERIFY(!host.waitForEvent("logMessage").isEmpty());

    if (keychainAsked && keychainBuilt) {
        // The proof that the map is read right: the same libraries where the keychain is asked.
        QTRY_COMPARE_WITH_TIMEOUT(keychainLibrariesIn(mapsOf(plugin.process())), kKeychainLibraries, 10000);
    } else {
        QTest::qWait(1000);
        const QString maps = mapsOf(plugin.process());
        QVERIFY2(maps.contains(QLatin1String("libQt6Core.so")), "the plugin's memory map could not be read");
        QCOMPARE(keychainLibrariesIn(maps), QStringList());
    }
    QVERIFY(plugin.process().state() == QProcess::Running);
    host.closeClient();
    QVERIFY(plugin.waitForExit());
}

QTEST_GUILESS_MAIN(TestIdleLibraries)
#include "tst_idlelibraries.moc"

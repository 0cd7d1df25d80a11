// SPDX-License-Identifier: MIT
#include "PluginProcess.h"
#include "TestHost.h"

#include <QTest>

namespace {

const QString kPrompt = QStringLiteral("io.quillvane.plugin.prompt");
const QString kFree = QStringLiteral("io.quillvane.plugin.bringup");

// Only event, context, action and settings vary between the frames; device and coordinates are
// fixed, so the context alone tells EMPTY from FREE.
QJsonObject keyEvent(const QString &event, const QString &context, const QString &action, const QJsonObject &settings)
{
    return {{"event", event}, {"action", action}, {"context", context}, {"device", "D"},
        {"payload", QJsonObject{{"settings", settings}, {"coordinates", QJsonObject{{"column", 0}, {"row", 0}}}}}};
}

} // namespace

// The real binary while its "No prompt configured" box is up: the box waits for the user, the
// plugin does not.
class TestPromptBox final : public QObject
{
    Q_OBJECT

private slots:
    void hostEventsAreHandledWhileTheBoxIsUp();

private:
    bool waitForLog(TestHost &host, const QString &message);
};

// Waits for the logMessage frame with this text, after those already seen.
bool TestPromptBox::waitForLog(TestHost &host, const QString &message)
{
    // Frames with another text are used up on the way, so callers must wait for messages in the
    // order the plugin sends them. An empty frame means none came, and ends the wait with false.
    for (QJsonObject frame = host.waitForEvent("logMessage"); !frame.isEmpty();
         frame = host.waitForEvent("logMessage")) {
        if (frame.value("payload").toObject().value("message").toString() == message)
            return true;
    }
    return false;
}

void TestPromptBox::hostEventsAreHandledWhileTheBoxIsUp()
{
    TestHost host;
    QVERIFY(host.listen());
    PluginProcess plugin;
    // Must be set before start(), since a process gets its environment at launch. The loopback
    // address keeps requests on this machine.
    plugin.environment().insert("QUILLVANE_SERVICE_DOMAIN", "127.0.0.1:1");
    plugin.start(PluginProcess::hostArguments(host.port()));
    QVERIFY(!host.waitForEvent("getGlobalSettings").isEmpty());

    // A prompt key placed without a prompt: its release brings up the box.
    host.send(keyEvent("willAppear", "EMPTY", kPrompt, {}));
    host.send(keyEvent("keyUp", "EMPTY", kPrompt, {}));
    QVERIFY(waitForLog(host, "EMPTY " + kPrompt));

    // The expected text is the same as before, but the first wait has used up its frame, so only a
    // new one can match.
    host.send(keyEvent("keyUp", "EMPTY", kPrompt, {}));
    QVERIFY2(waitForLog(host, "EMPTY " + kPrompt), "a second release while the box is up went unheard");

    host.send(keyEvent("willAppear", "FREE", kFree, {}));
    host.send(keyEvent("didReceiveSettings", "FREE", kFree, QJsonObject{{"prompt", "Tidy up"}}));
    host.send(keyEvent("keyUp", "FREE", kFree, {}));
    QVERIFY(waitForLog(host, "FREE " + kFree));
    QVERIFY(waitForLog(host, "Opening Quillvane free prompt window"));
    // Taken after the wait for the release, which was sent last, so the lines of the two earlier
    // FREE events can be looked for.
    const QString log = plugin.logText();
    QVERIFY2(log.contains(QStringLiteral("Info: Adding button to cache, action \"%1\" , context: \"FREE\"").arg(kFree)),
        qPrintable(log));
    QVERIFY2(
        log.contains(QStringLiteral("Info: \"Changing prompt for context FREE, action %1 to: Tidy up\"").arg(kFree)),
        qPrintable(log));

    // No step has dismissed the box, so the plugin has to end without an answer to it.
    host.closeClient();
    QVERIFY2(plugin.waitForExit(), "the plugin outlived its host");
    // Checked before the exit code, which QProcess defines only for a normal exit.
    QCOMPARE(plugin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(plugin.exitCode(), 0);
    QVERIFY(plugin.logText().endsWith("] Info: Disconnected from Stream Deck, shutting down plugin\n"));
}

// The test process needs no GUI application of its own: the box belongs to the plugin's process.
QTEST_GUILESS_MAIN(TestPromptBox)
#include "tst_promptbox.moc"

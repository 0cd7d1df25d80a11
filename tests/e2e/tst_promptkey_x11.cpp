// SPDX-License-Identifier: MIT
#include "ClipboardManagerProcess.h"
#include "LocalAssistantService.h"
#include "PluginProcess.h"
#include "SelectionClientProcess.h"
#include "TestHost.h"
#include "XPluginSession.h"
#include "XWindows.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <utility>

namespace {

const QString kToken = QStringLiteral("x11-session-token-5d1e");
const QString kAction = QStringLiteral("io.quillvane.plugin.prompt");
const QString kContext = QStringLiteral("KEY-CTX-1");
const QString kSecondContext = QStringLiteral("KEY-CTX-2");
const QString kPrompt = QStringLiteral("Make it friendlier:");
const QString kSelection = QStringLiteral("The meeting moved to Thursday.\nBring the report.");
const QString kWindowTitle = QStringLiteral("AI Quillvane");
const QString kLastLogLine = QStringLiteral("] Info: Disconnected from Stream Deck, shutting down plugin\n");

// How late the editor copies after Ctrl+C, against the capture's wait for the copy (300 ms) and
// the time after the chord in which a late copy is still undone (1 s).
constexpr int kCopyWithinWaitMs = 150;
constexpr int kCopyAfterWaitMs = 600;

// What the plugin is doing when a termination signal reaches it.
enum class Moment {
    Idle,
    // A capture made, the window it opened waits for an answer that does not come.
    WindowWaits,
    // The copy chord has reached the editor, whose copy follows while the capture waits.
    Capture,
    // As Capture, the copy landing after the capture has given up waiting.
    CaptureWithLateCopy,
};

} // namespace

// The whole road of a prompt key on a real X server: the host presses the key while another
// application holds a selection; the plugin copies it, opens its window and asks the service.
class TestPromptKeyX11 final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void promptKeyReleaseEndToEnd();
    void placeholdersFillThePrompt_data();
    void placeholdersFillThePrompt();
    void doubleTapCapturesTheSelectionTwice();
    void hostEventsFlowWhileTheCaptureWaits();
    void nothingSelectedSendsNothing();
    void passwordManagersClearStays_data();
    void passwordManagersClearStays();
    void exitHandsTheClipboardToTheClipboardManager();
    void endsCleanlyBySignalOrHost_data();
    void endsCleanlyBySignalOrHost();

private:
    bool startPlugin();
    void placeKey(const QString &context, const QString &prompt = kPrompt);
    void press(const QString &context, const QString &prompt = kPrompt);
    bool endSession();

    XPluginSession m_session;
};

void TestPromptKeyX11::init()
{
    m_session.start(kToken);
}

void TestPromptKeyX11::cleanup()
{
    m_session.stop();
}

bool TestPromptKeyX11::startPlugin()
{
    if (!m_session.startPlugin())
        return false;
    placeKey(kContext);
    return true;
}

void TestPromptKeyX11::placeKey(const QString &context, const QString &prompt)
{
    const QJsonObject payload{
        {"settings", QJsonObject{{"prompt", prompt}}}, {"coordinates", QJsonObject{{"column", 0}, {"row", 0}}}};
    m_session.host().send(
        {{"event", "willAppear"}, {"action", kAction}, {"context", context}, {"device", "D"}, {"payload", payload}});
}

void TestPromptKeyX11::press(const QString &context, const QString &prompt)
{
    const QJsonObject payload{{"settings", QJsonObject{{"prompt", prompt}}}};
    m_session.host().send(
        {{"event", "keyUp"}, {"action", kAction}, {"context", context}, {"device", "D"}, {"payload", payload}});
}

// The host goes as the Stream Deck application goes when it quits; the plugin must follow cleanly.
bool TestPromptKeyX11::endSession()
{
    return m_session.endSession() && m_session.plugin().logText().endsWith(kLastLogLine);
}

void TestPromptKeyX11::promptKeyReleaseEndToEnd()
{
    QSignalSpy requests(&m_session.service(), &LocalAssistantService::requestReceived);
    QVERIFY(m_session.editor().select(kSelection));
    QVERIFY(startPlugin());
    press(kContext);

    QVERIFY(requests.wait(20000));
    const LocalServiceRequest request = m_session.service().lastRequest();
    QCOMPARE(request.path(), QByteArray("/api/v2/search"));
    QCOMPARE(request.header("Authorization"), "Bearer " + kToken.toUtf8());
    QCOMPARE(request.prompt(), kPrompt + "\n\n" + kSelection);

    QRect window;
    QVERIFY(
        QTest::qWaitFor([&] { return (window = XWindows::mappedWindowGeometry(kWindowTitle)).width() >= 750; }, 10000));
    QTest::qWait(500);
    QVERIFY(XWindows::saveScreenshot(window, "promptkey-window.png"));

    QCOMPARE(m_session.hostLog(),
        (QStringList{kContext + " " + kAction, "Opening Quillvane custom prompt window",
            QStringLiteral("Captured selected text: %1 characters").arg(kSelection.size())}));

    QVERIFY(endSession());
    QVERIFY(!m_session.plugin().logText().contains("Thursday"));
}

void TestPromptKeyX11::placeholdersFillThePrompt_data()
{
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<int>("chords");

    QTest::newRow("the clipboard and no selection: no copy") << "Answer this mail:\n{clipboard}"
                                                             << "Answer this mail:\nheld on the clipboard" << 0;
    QTest::newRow("the selection between, the clipboard of before the copy")
        << "Compare \"{selection}\" with \"{clipboard}\"."
        << "Compare \"" + kSelection + "\" with \"held on the clipboard\"." << 1;
    // Qt gives an application's X windows the class of its executable's name.
    QTest::newRow("the application the text came from") << "From {app}: {selection}"
                                                        << "From quillvane_selection_client: " + kSelection << 1;
}

// The prompt's placeholders filled in by the real plugin: the clipboard as it was before the
// capture, the application in front; a prompt that needs no selection sends no copy chord, and
// either way the clipboard holds what it held before.
void TestPromptKeyX11::placeholdersFillThePrompt()
{
    QFETCH(QString, prompt);
    QFETCH(QString, sent);
    QFETCH(int, chords);
    QSignalSpy requests(&m_session.service(), &LocalAssistantService::requestReceived);
    QVERIFY(m_session.editor().select(kSelection));
    QVERIFY(m_session.editor().offer({{"text/plain", "held on the clipboard"}}));
    QVERIFY(m_session.startPlugin());
    placeKey(kContext, prompt);
    press(kContext, prompt);

    QVERIFY(requests.wait(20000));
    QCOMPARE(m_session.service().lastRequest().prompt(), sent);
    QVERIFY(QTest::qWaitFor([] { return XWindows::mappedWindowCount(kWindowTitle) == 1; }, 10000));
    QCOMPARE(m_session.editor().chordCount(), chords);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("held on the clipboard"));
    QVERIFY(endSession());
}

// Two releases in quick succession: the second capture waits for the first and both reach the
// editor, because no window opens (and takes the focus) before the last capture is made. Two keys:
// one key tapped twice stops its press the second time.
void TestPromptKeyX11::doubleTapCapturesTheSelectionTwice()
{
    const QMap<QString, QByteArray> before{{"text/plain", "held before the taps"}, {"text/html", "<i>held</i> before"}};
    QSignalSpy requests(&m_session.service(), &LocalAssistantService::requestReceived);
    QVERIFY(m_session.editor().select(kSelection));
    QVERIFY(m_session.editor().offer(before));
    QVERIFY(startPlugin());
    placeKey(kSecondContext);

    press(kContext);
    QTest::qWait(10);
    press(kSecondContext);

    QVERIFY(QTest::qWaitFor([&] { return requests.size() >= 2; }, 20000));
    for (const LocalServiceRequest &request : m_session.service().requests())
        QVERIFY2(request.prompt() == kPrompt + "\n\n" + kSelection,
            qPrintable(m_session.hostLog().join('\n') + "\n" + request.prompt()));
    QVERIFY(QTest::qWaitFor([] { return XWindows::mappedWindowCount(kWindowTitle) == 2; }, 10000));

    // Read here: the editor answers only while it has the focus, which the new windows took.
    const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
    QVERIFY(clipboard);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QVERIFY2(
            clipboard->hasFormat(it.key()), qPrintable(it.key() + " missing from " + clipboard->formats().join(' ')));
        QCOMPARE(clipboard->data(it.key()), it.value());
    }
    QCOMPARE(requests.size(), 2);
    QVERIFY(endSession());
}

// A capture with nothing to copy waits its whole time; a key released meanwhile is handled at
// once, not after the wait.
void TestPromptKeyX11::hostEventsFlowWhileTheCaptureWaits()
{
    QVERIFY(m_session.editor().showUnselected(QStringLiteral("nothing of this is selected")));
    QVERIFY(startPlugin());

    press(kContext);
    press(QStringLiteral("NOT-PLACED"));

    QVERIFY(QTest::qWaitFor([this] { return m_session.hostLog().size() >= 4; }, 20000));
    const QStringList log = m_session.hostLog();
    QCOMPARE(log.mid(0, 3),
        (QStringList{kContext + " " + kAction, "Opening Quillvane custom prompt window", "NOT-PLACED " + kAction}));
    QVERIFY2(log.at(3).startsWith("Captured selected text: "), qPrintable(log.join('\n')));
    QVERIFY(endSession());
}

// The application in front has nothing selected and the clipboard holds a password copied a while
// ago: the Ctrl+C changes nothing, so the password is no selection. The plugin opens its window
// for the user to type into and sends nothing, and the password stays where it was, in no log.
void TestPromptKeyX11::nothingSelectedSendsNothing()
{
    const QByteArray secret = "s3cret-password-copied-minutes-ago";
    QSignalSpy requests(&m_session.service(), &LocalAssistantService::requestReceived);
    QVERIFY(m_session.editor().showUnselected(QStringLiteral("a text with nothing selected")));
    QVERIFY(m_session.editor().offer({{"text/plain", secret}}));
    QVERIFY(startPlugin());

    press(kContext);
    QVERIFY(QTest::qWaitFor([this] { return m_session.hostLog().size() >= 3; }, 20000));
    QCOMPARE(m_session.hostLog(),
        (QStringList{kContext + " " + kAction, "Opening Quillvane custom prompt window",
            "Captured selected text: 0 characters"}));
    QRect window;
    QVERIFY(
        QTest::qWaitFor([&] { return (window = XWindows::mappedWindowGeometry(kWindowTitle)).width() >= 750; }, 10000));
    QTest::qWait(1000);
    QVERIFY(XWindows::saveScreenshot(window, "promptkey-nothing-selected.png"));

    QCOMPARE(requests.size(), 0);
    QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), secret);
    QVERIFY(endSession());
    QVERIFY(!m_session.plugin().logText().contains(QString::fromUtf8(secret)));
    for (const QString &line : m_session.hostLog())
        QVERIFY(!line.contains(QString::fromUtf8(secret)));
    QCOMPARE(requests.size(), 0);
}

void TestPromptKeyX11::passwordManagersClearStays_data()
{
    QTest::addColumn<QByteArrayList>("change");
    QTest::addColumn<QByteArray>("textAfter");

    QTest::newRow("cleared") << QByteArrayList{"clear"} << QByteArray();
    QTest::newRow("changed back to what it held before")
        << QByteArrayList{"offer", "text/plain", "held before the password"} << QByteArray("held before the password");
}

// The user copied a password, then selected text and pressed the key; a moment after the capture
// the password manager takes its password off the clipboard. The selection is sent, and the
// password does not come back.
void TestPromptKeyX11::passwordManagersClearStays()
{
    QFETCH(QByteArrayList, change);
    QFETCH(QByteArray, textAfter);
    const QByteArray password = "pa55word-from-the-manager";
    SelectionClientProcess manager;
    QVERIFY2(manager.start(QStringLiteral("Password manager")), "the password manager did not start");
    QVERIFY(manager.later(0, {"offer", "text/plain", password, "x-kde-passwordManagerHint", "secret"}));
    QVERIFY(QTest::qWaitFor([&] { return QGuiApplication::clipboard()->text().toUtf8() == password; }, 10000));
    QVERIFY(XWindows::focus(QStringLiteral("Selection client")));
    QVERIFY(m_session.editor().select(kSelection));
    QSignalSpy requests(&m_session.service(), &LocalAssistantService::requestReceived);
    QVERIFY(startPlugin());

    press(kContext);
    QVERIFY(manager.later(400, change));
    QVERIFY(requests.wait(20000));
    QCOMPARE(m_session.service().lastRequest().prompt(), kPrompt + "\n\n" + kSelection);
    // Past the second after the chord in which a late copy is undone.
    QTest::qWait(1500);
    const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
    QVERIFY(clipboard);
    QCOMPARE(clipboard->data("text/plain"), textAfter);
    QVERIFY2(!clipboard->hasFormat("x-kde-passwordManagerHint"), qPrintable(clipboard->formats().join(' ')));
    QVERIFY(endSession());
}

// After a capture the plugin owns the clipboard (it put the user's content back). When it ends,
// Qt offers that content to the clipboard manager, so it outlives the plugin.
void TestPromptKeyX11::exitHandsTheClipboardToTheClipboardManager()
{
    const QByteArray kept = "the user's clipboard, kept after the plugin exits";
    ClipboardManagerProcess manager;
    QVERIFY(manager.start());
    QSignalSpy requests(&m_session.service(), &LocalAssistantService::requestReceived);
    QVERIFY(m_session.editor().select(kSelection));
    QVERIFY(m_session.editor().offer({{"text/plain", kept}}));
    QVERIFY(startPlugin());

    press(kContext);
    QVERIFY(requests.wait(20000));
    QCOMPARE(m_session.service().lastRequest().prompt(), kPrompt + "\n\n" + kSelection);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8(kept));

    QVERIFY(endSession());
    const QByteArray saved = manager.waitForLine("SAVED ");
    QVERIFY2(!saved.isEmpty(), "the clipboard manager was offered nothing");
    QCOMPARE(QByteArray::fromHex(saved.mid(6)), kept);
}

void TestPromptKeyX11::endsCleanlyBySignalOrHost_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("signalName");
    QTest::addColumn<int>("moment");

    // 0: no signal, the host closes the connection.
    const std::pair<const char *, int> signalNumbers[]{
        {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}, {"host closes", 0}};
    const std::pair<const char *, Moment> moments[]{{"idle", Moment::Idle},
        {"window waiting for its answer", Moment::WindowWaits}, {"during a capture", Moment::Capture},
        {"during a capture whose copy comes late", Moment::CaptureWithLateCopy}};
    for (const auto &[name, number] : signalNumbers) {
        for (const auto &[situation, moment] : moments)
            QTest::addRow("%s, %s", name, situation) << number << QString::fromLatin1(name) << int(moment);
    }
}

// The signals a host quitting (SIGTERM) or a logout (SIGHUP) sends end the plugin as the host
// closing the connection does: the shutdown line last, status 0, and the user's clipboard kept,
// by the application holding it or, once a capture has put it back, by the clipboard manager.
// A copy still on its way when the end comes is undone before the plugin goes.
void TestPromptKeyX11::endsCleanlyBySignalOrHost()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, signalName);
    QFETCH(int, moment);

    const QByteArray kept = "the user's clipboard, kept after the plugin exits";
    ClipboardManagerProcess manager;
    QVERIFY(manager.start());
    QSignalSpy requests(&m_session.service(), &LocalAssistantService::requestReceived);
    QVERIFY(m_session.editor().select(kSelection));
    QVERIFY(m_session.editor().offer({{"text/plain", kept}}));
    if (Moment(moment) == Moment::Capture)
        QVERIFY(m_session.editor().setCopyDelay(kCopyWithinWaitMs));
    if (Moment(moment) == Moment::CaptureWithLateCopy)
        QVERIFY(m_session.editor().setCopyDelay(kCopyAfterWaitMs));
    m_session.service().setMode(LocalAssistantService::Mode::Stall);
    QVERIFY(startPlugin());

    if (Moment(moment) == Moment::Idle) {
        // Answered once the plugin has handled all the host sent before.
        m_session.host().send(
            {{"event", "propertyInspectorDidAppear"}, {"action", kAction}, {"context", kContext}, {"device", "D"}});
        QVERIFY(!m_session.host().waitForEvent("sendToPropertyInspector").isEmpty());
    } else if (Moment(moment) == Moment::WindowWaits) {
        press(kContext);
        QVERIFY(requests.wait(20000));
        QVERIFY(QTest::qWaitFor([] { return XWindows::mappedWindowCount(kWindowTitle) == 1; }, 20000));
    } else {
        press(kContext);
        QVERIFY(QTest::qWaitFor([this] { return m_session.editor().chordCount() > 0; }, 20000));
    }
    PluginProcess &plugin = m_session.plugin();
    if (signalNumber == 0)
        m_session.host().closeClient();
    else
        QCOMPARE(::kill(pid_t(plugin.process().processId()), signalNumber), 0);

    QVERIFY(plugin.waitForExit());
    QCOMPARE(plugin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(plugin.exitCode(), 0);
    const QString log = plugin.logText();
    if (signalNumber != 0)
        QVERIFY2(log.contains("] Info: Quillvane plugin asked to end by " + signalName + "\n"), qPrintable(log));
    QVERIFY2(log.endsWith(kLastLogLine), qPrintable(log));
    QVERIFY(!log.contains(kToken));
    if (Moment(moment) == Moment::Idle) {
        QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), kept);
        return;
    }
    const QByteArray saved = manager.waitForLine("SAVED ");
    QVERIFY2(!saved.isEmpty(), "the clipboard manager was offered nothing");
    QCOMPARE(QByteArray::fromHex(saved.mid(6)), kept);
}

QTEST_MAIN(TestPromptKeyX11)
#include "tst_promptkey_x11.moc"

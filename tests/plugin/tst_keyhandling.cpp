// SPDX-License-Identifier: MIT
#include "LocalAssistantService.h"
#include "MessageCapture.h"
#include "PromptWindows.h"
#include "app/WindowUi.h"
#include "plugin/CopyChord.h"
#include "plugin/QuillvanePlugin.h"
#include "window/CustomQLabel.h"
#include "window/CustomQPushButton.h"
#include "window/QuillvaneWindow.h"

#include "api/QuillvaneApi.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

// Compared with case: the keyUp row pressing "io.quillvane.plugin.Prompt" opens nothing. A key
// with this action sends its prompt plus the captured text.
const QString kPrompt = QStringLiteral("io.quillvane.plugin.prompt");
// A key with this action opens an empty, editable window and neither captures nor sends at its
// release.
const QString kFree = QStringLiteral("io.quillvane.plugin.bringup");
// Given to the plugin as a setting and to the service in initTestCase, then expected back in the
// Authorization header as "Bearer key-test-token".
const QString kToken = QStringLiteral("key-test-token");

// Counts visible boxes only, so one that was dismissed but not yet deleted is left out. The boxes
// stay owned by whoever made them; cleanup deletes those still up.
QList<QMessageBox *> messageBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            boxes.append(box);
    }
    return boxes;
}

// The first capture of a plugin says once why no chord can be sent here.
// What the plugin's log says of a press and of the request it makes, with no text of either.
QString released(const QString &action)
{
    // The inner quotes belong to the expected line. The lines are compared as whole strings, so a
    // change of wording in the plugin has to be repeated here.
    return QStringLiteral("Key released: \"%1\"").arg(action);
}

QString requestSent()
{
    return QStringLiteral("Request sent to the service for \"io.quillvane.plugin.prompt\"");
}

// The reason is asked of CopyChord at run time, so the expected line fits whichever reason applies
// where the tests run.
QString cannotCopyLine()
{
    return QStringLiteral("Quillvane cannot copy the selection on this system (%1): prompt keys take the "
                          "clipboard's text")
        .arg(QLatin1String(CopyChord::unavailableReason()));
}

// Threads of this process, as the system counts them.
int threadCount()
{
    // Each thread is one directory there. Without NoDotAndDotDot the count would be two too high.
    // Where the path does not exist the result is 0, so a caller must check for it first.
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace

// Key releases on a plugin wired to the real window and to a local HTTPS service.
class TestKeyHandling final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once, then init and cleanup around every test function, and
    // around every row of those with a _data function. Each row therefore gets a plugin of its
    // own, while the service and m_ui live on through the whole run.
    void initTestCase();
    void init();
    void cleanup();
    void keyUp_data();
    void keyUp();
    void emptyPromptShowsOneBoxWithoutWaiting();
    void twoPressesOpenTwoWindows();
    void closedWindowsLeaveNothingBehind();
    void freePromptNeverCaptures();
    void sendUsesTheTokenOfTheMoment();
    void oneConnectionServesTwoWindows();
    void keyDownWarmsTheConnection_data();
    void keyDownWarmsTheConnection();
    void keyDownBuildsTheWindowItOpens_data();
    void keyDownBuildsTheWindowItOpens();
    void selectionKeepsEveryCharacter_data();
    void selectionKeepsEveryCharacter();

private:
    void press(const QString &context, const QString &action);
    void pressDown(const QString &context, const QString &action);
    void appear(const QString &context, const QString &action, const QString &prompt);
    // Takes a total since the service started, not a number of new requests: callers add to a
    // count read before the press.
    bool waitForRequests(int count);

    // The plugin is built on m_ui and its network manager. Members are destroyed in reverse order,
    // so m_plugin has to stay declared after m_ui to go before it.
    LocalAssistantService m_service;
    WindowUi m_ui;
    std::unique_ptr<QuillvanePlugin> m_plugin;
    // Lines the plugin sent through sendLogMessage since the last init, in order.
    QStringList m_hostLog;
};

void TestKeyHandling::initTestCase()
{
    // A failure here keeps the test functions from running. The domain and certificate path are
    // read only after the service has started, and both variables are set before init creates the
    // first plugin.
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    m_service.setToken(kToken);
    qputenv("QUILLVANE_SERVICE_DOMAIN", m_service.serviceDomain().toUtf8());
    qputenv("QUILLVANE_CA_CERTIFICATES", m_service.certificatePath().toUtf8());
}

void TestKeyHandling::init()
{
    // A new plugin for each row starts with no registered keys and has not yet logged its one-time
    // line about copying, which is why every sending row of keyUp can expect that line.
    m_plugin = std::make_unique<QuillvanePlugin>(m_ui, m_ui.network());
    m_plugin->m_pluginUUID = QStringLiteral("io.quillvane.plugin");
    m_hostLog.clear();
    // Connected before the settings arrive and before keys are placed, so a line logged by either
    // would also land in m_hostLog and break the exact comparisons in keyUp.
    connect(m_plugin.get(), &QuillvanePlugin::sendLogMessage, this, [this](QString line) { m_hostLog.append(line); });
    // Offscreen no chord can be sent: the prompt keys send the clipboard's text, as chosen.
    QJsonObject settings{{"settings", QJsonObject{{"quillvane_api_token", kToken}, {"without_copy", "send"}}}};
    m_plugin->didReceiveGlobalSettings(settings);
}

void TestKeyHandling::cleanup()
{
    // Let running requests finish before their windows go.
    QTest::qWait(100);
    // Deleted outright instead of closed, so they are gone at once without another turn of the
    // event loop, and before the plugin that opened them.
    qDeleteAll(PromptWindows::visible());
    qDeleteAll(messageBoxes());
    m_plugin.reset();
    // Some tests switch these. Resetting them here and not in the tests also covers a test that
    // returned early from a failed check.
    m_service.setKeepAlive(false);
    m_service.setMode(LocalAssistantService::Mode::Answer);
    m_service.setOpenAiMode(LocalAssistantService::OpenAiMode::Answer);
}

void TestKeyHandling::appear(const QString &context, const QString &action, const QString &prompt)
{
    // The handler gets local copies, so the caller's strings stay as they were whatever it does
    // with its arguments.
    QString c = context;
    QString a = action;
    QJsonObject payload{{"settings", QJsonObject{{"prompt", prompt}}}};
    // Registers the prompt under this context. A press on a context that never went through here
    // counts as an unknown button.
    m_plugin->willAppear(c, a, payload);
}

void TestKeyHandling::press(const QString &context, const QString &action)
{
    QString c = context;
    QString a = action;
    // The key event's own settings never count; the registry does.
    QJsonObject payload{{"settings", QJsonObject{{"prompt", "from the key event"}}}};
    m_plugin->keyUp(c, a, payload);
}

void TestKeyHandling::pressDown(const QString &context, const QString &action)
{
    QString c = context;
    QString a = action;
    // A decoy prompt, as in press: if it ever reached a request, the comparisons of the sent text
    // would fail.
    QJsonObject payload{{"settings", QJsonObject{{"prompt", "from the key event"}}}};
    m_plugin->keyDown(c, a, payload);
}

bool TestKeyHandling::waitForRequests(int count)
{
    // Returns as soon as the total is reached, or false after 15 seconds. Because of >= it does
    // not notice surplus requests; tests that care compare the exact count themselves.
    return QTest::qWaitFor([&] { return m_service.requests().size() >= count; }, 15000);
}

void TestKeyHandling::keyUp_data()
{
    QTest::addColumn<QString>("registeredAction");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("pressedContext");
    QTest::addColumn<QString>("pressedAction");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QStringList>("hostLog");
    QTest::addColumn<QStringList>("infoLines");
    QTest::addColumn<int>("windows");
    // A null string means that no request may go out. An empty but non-null one would still demand
    // a request, so rows without one use QString() and not "".
    QTest::addColumn<QString>("sentText");

    // The arrival is logged to the host before the context is looked up, hence one host line even
    // for a key that was never placed. The spaces before the comma and the brackets are part of
    // the expected message.
    QTest::newRow("unknown context")
        << kPrompt << "Fix"
        << "OTHER" << kPrompt << "" << QStringList{"OTHER " + kPrompt}
        << QStringList{QStringLiteral(
               R"(Received keyUp for button that doesn't exist? (context: "OTHER" , action: "%1" ))")
                           .arg(kPrompt)}
        << 0 << QString();
    // The context is known, but the pressed action matches neither prompt action, so only the
    // arrival is logged: no release line and no window.
    QTest::newRow("action in the wrong case")
        << kPrompt << "Fix"
        << "K1"
        << "io.quillvane.plugin.Prompt"
        << "" << QStringList{"K1 io.quillvane.plugin.Prompt"} << QStringList{} << 0 << QString();
    QTest::newRow("another action") << "io.quillvane.plugin.other"
                                    << "Fix"
                                    << "K1"
                                    << "io.quillvane.plugin.other"
                                    << "" << QStringList{"K1 io.quillvane.plugin.other"} << QStringList{} << 0
                                    << QString();
    // The clipboard text must leave no trace: there is no "Captured" line and nothing is sent.
    QTest::newRow("free prompt") << kFree << ""
                                 << "K1" << kFree << "ignored"
                                 << QStringList{"K1 " + kFree, "Opening Quillvane free prompt window"}
                                 << QStringList{released(kFree)} << 1 << QString();
    // Blanks count as a configured prompt, since only an empty one brings up the message box. The
    // request is the prompt, two newlines and the clipboard: three spaces, "\n\n", then the 14
    // characters of "selected words".
    QTest::newRow("prompt of blanks is sent") << kPrompt << "   "
                                              << "K1" << kPrompt << "selected words"
                                              << QStringList{"K1 " + kPrompt, "Opening Quillvane custom prompt window",
                                                     "Captured selected text: 14 characters"}
                                              << QStringList{released(kPrompt), cannotCopyLine(), requestSent()} << 1
                                              << "   \n\nselected words";
    // Text from the user may contain %1. If the pieces were joined with chained arg() calls,
    // "caught %1 %2" could be inserted into the prompt's own %1. The context "K%1" checks the same
    // for the log line.
    QTest::newRow("placeholders stay literal")
        << kPrompt << "Use %1 and %2"
        << "K%1" << kPrompt << "caught %1 %2"
        << QStringList{"K%1 " + kPrompt, "Opening Quillvane custom prompt window",
               "Captured selected text: 12 characters"}
        << QStringList{released(kPrompt), cannotCopyLine(), requestSent()} << 1 << "Use %1 and %2\n\ncaught %1 %2";
    // An empty capture does not stop the request: the prompt still goes out, with the two
    // separating newlines at its end.
    QTest::newRow("nothing captured") << kPrompt << "Summarise"
                                      << "K1" << kPrompt << ""
                                      << QStringList{"K1 " + kPrompt, "Opening Quillvane custom prompt window",
                                             "Captured selected text: 0 characters"}
                                      << QStringList{released(kPrompt), cannotCopyLine(), requestSent()} << 1
                                      << "Summarise\n\n";
}

void TestKeyHandling::keyUp()
{
    QFETCH(QString, registeredAction);
    QFETCH(QString, prompt);
    QFETCH(QString, pressedContext);
    QFETCH(QString, pressedAction);
    QFETCH(QString, clipboard);
    QFETCH(QStringList, hostLog);
    QFETCH(QStringList, infoLines);
    QFETCH(int, windows);
    QFETCH(QString, sentText);

    // Both contexts get the same key, so a row can press either one. "OTHER" is left unregistered
    // on purpose.
    appear("K1", registeredAction, prompt);
    appear("K%1", registeredAction, prompt);
    // Offscreen nothing can be copied, so the capture returns what the clipboard holds.
    QGuiApplication::clipboard()->setText(clipboard);
    const int requestsBefore = m_service.requests().size();

    // Created after the set-up, so it holds only messages from the press onwards.
    MessageCapture capture;
    press(pressedContext, pressedAction);

    // The handler returns before any capture: the capture, which waits for the copy, and
    // what follows it run from the event loop.
    QStringList beforeCapture = hostLog;
    // Leaves the lines the handler must have logged by the time it returns. For "nothing captured"
    // that is the arrival and the "Opening" line, without "Captured selected text: 0 characters".
    beforeCapture.removeIf([](const QString &line) { return line.startsWith("Captured"); });
    QCOMPARE(m_hostLog, beforeCapture);
    // Runs the event loop until the capture has logged its line. The next check does not wait, so
    // it relies on the info lines, "Request sent" included, being written by then.
    QTRY_COMPARE(m_hostLog, hostLog);
    QCOMPARE(capture.texts(QtInfoMsg), infoLines);
    QTRY_COMPARE(PromptWindows::visible().size(), windows);
    // Tests for null, not for empty. The wait gives a stray request or a second window time to
    // show up before both counts are checked again.
    if (sentText.isNull()) {
        QTest::qWait(200);
        QCOMPARE(m_service.requests().size(), requestsBefore);
        QCOMPARE(PromptWindows::visible().size(), windows);
        return;
    }
    QVERIFY(waitForRequests(requestsBefore + 1));
    QCOMPARE(m_service.lastRequest().prompt(), sentText);
    QCOMPARE(m_service.lastRequest().header("Authorization"), "Bearer " + kToken.toUtf8());
    // The window shows exactly what was sent and is read-only, unlike the window of a free prompt.
    QCOMPARE(PromptWindows::promptEditor(*PromptWindows::visible().first())->toPlainText(), sentText);
    QVERIFY(PromptWindows::promptEditor(*PromptWindows::visible().first())->isReadOnly());
}

void TestKeyHandling::emptyPromptShowsOneBoxWithoutWaiting()
{
    appear("K1", kPrompt, QString());
    const int requestsBefore = m_service.requests().size();
    // The box is up when the handler returns: it runs no event loop of its own.
    press("K1", kPrompt);
    QCOMPARE(messageBoxes().size(), 1);
    // Becomes null when the box is deleted, which is how the test sees below that dismissing it
    // also destroys it.
    QPointer<QMessageBox> box = messageBoxes().first();

    QCOMPARE(box->text(), QString("No prompt configured, please add one in the Stream Deck settings."));
    QCOMPARE(box->icon(), QMessageBox::NoIcon);
    QVERIFY(box->windowTitle().isEmpty() || box->windowTitle() == QApplication::applicationDisplayName());
    // Only the arrival is logged. An "Opening" line here would mean that the window was started
    // before the prompt was found to be empty.
    QCOMPARE(m_hostLog, QStringList{"K1 " + kPrompt});
    QVERIFY(PromptWindows::visible().isEmpty());

    // More presses while it is up bring the same box forward.
    press("K1", kPrompt);
    press("K1", kPrompt);
    QTest::qWait(100);
    // Compares pointers, so a box that was replaced by an equal one would fail too. Each press is
    // still logged, three in all.
    QCOMPARE(messageBoxes(), QList<QMessageBox *>{box.data()});
    QCOMPARE(m_hostLog, (QStringList{"K1 " + kPrompt, "K1 " + kPrompt, "K1 " + kPrompt}));

    box->accept();
    // The box is not necessarily deleted inside accept(), so the event loop gets time to do it.
    QTRY_VERIFY(box.isNull());
    QVERIFY(PromptWindows::visible().isEmpty());
    QCOMPARE(m_service.requests().size(), requestsBefore);

    // Once dismissed, the next press shows a box again.
    press("K1", kPrompt);
    QCOMPARE(messageBoxes().size(), 1);
}

void TestKeyHandling::twoPressesOpenTwoWindows()
{
    appear("K1", kPrompt, "Translate");
    const int requestsBefore = m_service.requests().size();
    QGuiApplication::clipboard()->setText("first");
    int marked = 0;
    connect(m_plugin.get(), &QuillvanePlugin::showOk, this, [&marked] { ++marked; });
    press("K1", kPrompt);
    QTRY_COMPARE(PromptWindows::visible().size(), 1);
    // Pressed while its request runs, a key stops it: the second press comes once it has ended.
    QTRY_COMPARE_WITH_TIMEOUT(marked, 1, 15000);
    QGuiApplication::clipboard()->setText("second");
    press("K1", kPrompt);

    QTRY_COMPARE(PromptWindows::visible().size(), 2);
    QVERIFY(waitForRequests(requestsBefore + 2));
    QStringList sent;
    for (const LocalServiceRequest &request : m_service.requests().mid(requestsBefore))
        sent.append(request.prompt());
    // Sorted so that the comparison does not depend on the order in which the service lists the
    // requests.
    sent.sort();
    QCOMPARE(sent, (QStringList{"Translate\n\nfirst", "Translate\n\nsecond"}));
}

void TestKeyHandling::closedWindowsLeaveNothingBehind()
{
    if (!QDir(QStringLiteral("/proc/self/task")).exists())
        QSKIP("needs /proc to count threads");
    appear("K1", kPrompt, "Shorten");
    int threadsAfterFirst = 0;
    for (int cycle = 1; cycle <= 6; ++cycle) {
        press("K1", kPrompt);
        // Exactly one: a window surviving from the cycle before would make two and fail here.
        QTRY_COMPARE(PromptWindows::visible().size(), 1);
        QPointer<QuillvaneWindow> window = PromptWindows::visible().first();
        // wait() sees only signals emitted after the spy exists, so it is created as soon as the
        // window is found, with no event loop run in between.
        QSignalSpy finished(window->api(), &QuillvaneApi::streamingResponseFinished);
        QVERIFY(finished.wait(15000));

        window->close();
        // Closing has to delete the window, not just hide it. A hidden window would keep the
        // pointer set and time out here.
        QTRY_VERIFY(window.isNull());
        // The baseline is taken after the first cycle, because the first request starts a thread
        // that then stays. Five more cycles must add none.
        if (cycle == 1)
            threadsAfterFirst = threadCount();
    }
    // Every window's requests went through one manager, whose thread the first one started.
    QCOMPARE(threadCount(), threadsAfterFirst);
    // Qt makes replies children of their manager, so one that was never deleted would be found
    // here.
    QVERIFY(m_ui.network().findChildren<QNetworkReply *>().isEmpty());
    // Goes through all top-level widgets because PromptWindows::visible() would miss a window that
    // is merely hidden.
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY2(!dynamic_cast<QuillvaneWindow *>(widget), "a closed window is still there");
}

void TestKeyHandling::freePromptNeverCaptures()
{
    appear("K1", kFree, "a prompt the free key does not use");
    QGuiApplication::clipboard()->setText("left alone");
    // Created after setText, so as to count what the press does to the clipboard and not the
    // test's own change.
    QSignalSpy clipboardChanges(QGuiApplication::clipboard(), &QClipboard::dataChanged);
    const int requestsBefore = m_service.requests().size();
    press("K1", kFree);

    // Checked without waiting: with no capture to wait for, the free window is open when the
    // handler returns.
    QCOMPARE(PromptWindows::visible().size(), 1);
    QuillvaneWindow *window = PromptWindows::visible().first();
    QVERIFY(!PromptWindows::promptEditor(*window)->isReadOnly());
    QVERIFY(PromptWindows::promptEditor(*window)->toPlainText().isEmpty());
    QTest::qWait(200);
    QCOMPARE(clipboardChanges.count(), 0);
    QCOMPARE(m_service.requests().size(), requestsBefore);
}

void TestKeyHandling::sendUsesTheTokenOfTheMoment()
{
    appear("K1", kFree, QString());
    press("K1", kFree);
    // value(0) gives a null pointer for an empty list, so a missing window is reported by the next
    // line and not by a crash.
    QuillvaneWindow *window = PromptWindows::visible().value(0);
    QVERIFY(window);

    // The user changes the token on a settings page while the window is open.
    QString context = "K1";
    QString action = kFree;
    QJsonObject given{{"secret", "quillvane"}, {"value", "changed-later"}};
    // The window was opened under the token from init. The header check below passes only if the
    // token is looked up when sending, not when the window is made.
    m_plugin->sendToPlugin(context, action, given);

    PromptWindows::promptEditor(*window)->setPlainText("Hello there");
    CustomQPushButton *send = PromptWindows::button(*window, "Send Prompt");
    QVERIFY(send && send->isVisible());
    const int requestsBefore = m_service.requests().size();
    send->click();
    QVERIFY(waitForRequests(requestsBefore + 1));
    QCOMPARE(m_service.lastRequest().header("Authorization"), QByteArray("Bearer changed-later"));
    QCOMPARE(m_service.lastRequest().prompt(), QString("Hello there"));
}

// The windows share the program's one network manager: with a service that keeps connections
// open, every request after the first goes out on the connection (and TLS session) already there.
void TestKeyHandling::oneConnectionServesTwoWindows()
{
    m_service.setKeepAlive(true);
    appear("K1", kFree, QString());
    press("K1", kFree);
    press("K1", kFree);
    const QList<QuillvaneWindow *> windows = PromptWindows::visible();
    QCOMPARE(windows.size(), 2);
    // Drops connections left by earlier tests. Otherwise the first request could reuse one and the
    // count would rise by 0 instead of 1.
    m_ui.network().clearConnectionCache();
    const int connectionsBefore = m_service.connectionCount();
    const int handshakesBefore = m_service.handshakeCount();
    const int requestsBefore = m_service.requests().size();

    for (int i = 0; i < 10; ++i) {
        // Alternates between the two: even numbers use the first window, odd ones the second, five
        // requests each.
        QuillvaneWindow *window = windows.at(i % 2);
        // A new spy for each pass, made before the click. Waiting for the end of each request
        // matters, since requests running at once could open connections side by side and spoil
        // the count.
        QSignalSpy finished(window->api(), &QuillvaneApi::streamingResponseFinished);
        PromptWindows::promptEditor(*window)->setPlainText(QStringLiteral("Request %1").arg(i));
        CustomQPushButton *send = PromptWindows::button(*window, "Send Prompt");
        QVERIFY(send);
        send->click();
        QVERIFY2(finished.wait(15000), qPrintable(QStringLiteral("request %1").arg(i)));
    }

    QCOMPARE(m_service.requests().size(), requestsBefore + 10);
    // Ten requests from two windows, but one new connection and one new handshake. A manager for
    // each window would make two of each.
    QCOMPARE(m_service.connectionCount(), connectionsBefore + 1);
    QCOMPARE(m_service.handshakeCount(), handshakesBefore + 1);
}

void TestKeyHandling::keyDownWarmsTheConnection_data()
{
    QTest::addColumn<QString>("placedAction");
    QTest::addColumn<QString>("pressedContext");
    QTest::addColumn<QString>("service");
    QTest::addColumn<bool>("warmed");

    QTest::newRow("prompt key") << kPrompt << "K1"
                                << "quillvane" << true;
    QTest::newRow("prompt key, OpenAI-compatible service") << kPrompt << "K1"
                                                           << "openai" << true;
    QTest::newRow("free prompt key") << kFree << "K1"
                                     << "quillvane" << true;
    // Only "K1" is placed by the test, so nothing is known about the context "OTHER" and its press
    // must not connect.
    QTest::newRow("key never placed") << kPrompt << "OTHER"
                                      << "quillvane" << false;
    QTest::newRow("another action") << "io.quillvane.plugin.other"
                                    << "K1"
                                    << "quillvane" << false;
}

// A press lasts long enough to open the connection before the release: the request after the
// release finds it ready and makes no connection of its own.
void TestKeyHandling::keyDownWarmsTheConnection()
{
    QFETCH(QString, placedAction);
    QFETCH(QString, pressedContext);
    QFETCH(QString, service);
    QFETCH(bool, warmed);

    if (service == "openai") {
        // Replaces the settings given in init. The base URL leads to the same local service, so
        // its counters hold for both kinds of service.
        QJsonObject settings{{"settings",
            QJsonObject{{"quillvane_api_token", kToken}, {"service", "openai"},
                {"openai_base_url", m_service.openAiBaseUrl()}, {"without_copy", "send"}}}};
        m_plugin->didReceiveGlobalSettings(settings);
    }
    appear("K1", placedAction, "Shorten");
    QGuiApplication::clipboard()->setText("a sentence far too long");
    // No connection left from earlier tests: the one the request uses is the warm-up's.
    m_ui.network().clearConnectionCache();
    const int connectionsBefore = m_service.connectionCount();
    const int handshakesBefore = m_service.handshakeCount();
    const int requestsBefore = m_service.requests().size();

    pressDown(pressedContext, placedAction);
    // There is no event to wait for when nothing should happen, so a connection gets 300 ms to
    // show up.
    if (!warmed) {
        QTest::qWait(300);
        QCOMPARE(m_service.connectionCount(), connectionsBefore);
        return;
    }
    // The handshake completes after the connection is made, so waiting for it covers both. The
    // request count then has to be unchanged: warming up connects but asks nothing.
    QTRY_COMPARE_WITH_TIMEOUT(m_service.handshakeCount(), handshakesBefore + 1, 15000);
    QCOMPARE(m_service.requests().size(), requestsBefore);
    QCOMPARE(m_service.connectionCount(), connectionsBefore + 1);
    // The release of a free key sends nothing by itself, so there is no request to follow.
    if (placedAction != kPrompt)
        return;

    press(pressedContext, placedAction);
    QVERIFY(waitForRequests(requestsBefore + 1));
    // Still one more than before the key went down: the request used the warmed connection. A
    // second one would mean the warm-up was wasted.
    QCOMPARE(m_service.connectionCount(), connectionsBefore + 1);
    QCOMPARE(m_service.handshakeCount(), handshakesBefore + 1);
    // The warm-up leaves nothing behind in the manager once the request is answered.
    QTRY_VERIFY_WITH_TIMEOUT(m_ui.network().findChildren<QNetworkReply *>().isEmpty(), 15000);
}

void TestKeyHandling::keyDownBuildsTheWindowItOpens_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("prompt key") << kPrompt;
    QTest::newRow("free prompt key") << kFree;
}

// The window is built while the key is down and opens, for that key, at its release.
void TestKeyHandling::keyDownBuildsTheWindowItOpens()
{
    QFETCH(QString, action);
    appear("K1", action, "Translate");
    QGuiApplication::clipboard()->setText("bonjour");
    auto hiddenWindows = [] {
        QList<QuillvaneWindow *> hidden;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = dynamic_cast<QuillvaneWindow *>(widget); window && !window->isVisible())
                hidden.append(window);
        }
        return hidden;
    };
    // Closed windows are gone, so a hidden one is one built ahead; however often a key goes
    // down, one is enough.
    pressDown("K1", action);
    pressDown("K1", action);
    const QList<QuillvaneWindow *> built = hiddenWindows();
    QCOMPARE(built.size(), 1);
    QPointer<QuillvaneWindow> prepared = built.first();
    // The window exists but must not show before the release.
    QVERIFY(PromptWindows::visible().isEmpty());

    const int requestsBefore = m_service.requests().size();
    press("K1", action);
    // Compares the pointer, so opening some other window and leaving the prepared one hidden would
    // fail.
    QTRY_COMPARE(PromptWindows::visible(), QList<QuillvaneWindow *>{prepared.data()});
    // A window built ahead must still get the text captured at the release, and the current token.
    if (action == kPrompt) {
        QVERIFY(waitForRequests(requestsBefore + 1));
        QCOMPARE(m_service.lastRequest().prompt(), QString("Translate\n\nbonjour"));
        QCOMPARE(m_service.lastRequest().header("Authorization"), "Bearer " + kToken.toUtf8());
    } else {
        QVERIFY(!PromptWindows::promptEditor(*prepared)->isReadOnly());
    }
}

void TestKeyHandling::selectionKeepsEveryCharacter_data()
{
    QTest::addColumn<bool>("openAi");
    QTest::addColumn<QString>("selection");

    // Written as escapes so that invisible characters can be seen and survive editing. Several are
    // easily lost: QTextDocument::toPlainText, for one, turns U+00A0 into a space and U+2029 into
    // a newline, so text read back from an editor would no longer match.
    const struct
    {
        const char *name;
        QString text;
    } selections[] = {
        {"no-break space", QStringLiteral("10\u00A0000\u00A0km, M.\u00A0Dupont")},
        {"narrow no-break space", QStringLiteral("\u00AB\u202FBonjour\u202F\u00BB")},
        {"line separator", QStringLiteral("one\u2028two")},
        {"paragraph separator", QStringLiteral("one\u2029two")},
        {"ZWJ emoji", QStringLiteral("\U0001F469\u200D\U0001F4BB \U0001F468\u200D\U0001F469\u200D\U0001F467")},
        {"combining mark", QStringLiteral("cafe\u0301 nai\u0308ve")},
        {"right-to-left with marks",
            QStringLiteral("\u202B\u05E9\u05DC\u05D5\u05DD\u202C \u200F\u0645\u0631\u062D\u0628\u0627\u200E 42")},
        {"tab", QStringLiteral("name\tvalue")},
    };
    // Two rows for each selection, one for each service, named for example "Quillvane, tab" and
    // "OpenAI-compatible, tab". The name is a plain C string because addRow formats it with %s.
    for (const auto &selection : selections) {
        QTest::addRow("Quillvane, %s", selection.name) << false << selection.text;
        QTest::addRow("OpenAI-compatible, %s", selection.name) << true << selection.text;
    }
}

// A selection goes out as it was captured, through either service's request encoding, and the
// answer (the local service answers with the prompt itself) comes back to the clipboard intact.
void TestKeyHandling::selectionKeepsEveryCharacter()
{
    QFETCH(bool, openAi);
    QFETCH(QString, selection);
    // Both are set whichever service the row uses, and before the press, so that the answer can be
    // compared with the prompt. cleanup sets them back.
    m_service.setMode(LocalAssistantService::Mode::Echo);
    m_service.setOpenAiMode(LocalAssistantService::OpenAiMode::Echo);
    if (openAi) {
        QJsonObject global{{"settings",
            QJsonObject{{"quillvane_api_token", kToken}, {"service", "openai"},
                {"openai_base_url", m_service.openAiBaseUrl()}, {"openai_model", "local-small"},
                {"without_copy", "send"}}}};
        m_plugin->didReceiveGlobalSettings(global);
    }
    const qsizetype before = m_service.requests().size();
    appear(QStringLiteral("CHARACTERS"), kPrompt, QStringLiteral("Translate:"));
    // Offscreen nothing can be copied, so the capture returns what the clipboard holds.
    QGuiApplication::clipboard()->setText(selection);
    press(QStringLiteral("CHARACTERS"), kPrompt);
    QVERIFY(waitForRequests(int(before) + 1));

    const QString prompt = QStringLiteral("Translate:\n\n") + selection;
    const LocalServiceRequest request = m_service.lastRequest();
    // In the OpenAI-compatible body the text is the content of the last entry in "messages".
    // Entries before it are not looked at.
    if (openAi)
        QCOMPARE(request.json().value("messages").toArray().last().toObject().value("content").toString(), prompt);
    else
        QCOMPARE(request.prompt(), prompt);
    QVERIFY(QTest::qWaitFor([] { return !PromptWindows::visible().isEmpty(); }, 5000));
    QuillvaneWindow *window = PromptWindows::visible().constFirst();
    auto *copy = window->findChild<CustomQLabel *>();
    QVERIFY(copy);
    // The copy icon appears once the answer is whole.
    QVERIFY(QTest::qWaitFor([copy] { return copy->isVisible(); }, 15000));
    // Checked apart from the clipboard, so a failure shows whether the answer was already changed
    // on arrival or only by copying.
    QCOMPARE(window->answer(), prompt);
    QTest::mouseClick(copy, Qt::LeftButton);
    // Until the click the clipboard held the bare selection. Finding "Translate:" and the two
    // newlines in front of it proves that the click wrote the answer.
    QCOMPARE(QGuiApplication::clipboard()->text(), prompt);
}

// Supplies main() with the application object that the widgets and clipboard need. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestKeyHandling)
#include "tst_keyhandling.moc"

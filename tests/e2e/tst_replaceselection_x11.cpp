// SPDX-License-Identifier: MIT
// A prompt key that puts its answer in place of the selection, with the real binary on a real X
// server: another application holds an editable text with a selection and the keyboard focus.
#include "ClipboardManagerProcess.h"
#include "KeyFrames.h"
#include "LocalAssistantService.h"
#include "PluginProcess.h"
#include "SelectionClientProcess.h"
#include "TestHost.h"
#include "XPluginSession.h"
#include "XWindows.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonObject>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

namespace {

const QString kToken = QStringLiteral("replace-session-token-8c2f");
const QString kAction = QStringLiteral("io.quillvane.plugin.prompt");
const QString kContext = QStringLiteral("REPLACE-KEY-1");
const QString kPrompt = QStringLiteral("Proofread:");
const QString kBefore = QStringLiteral("Dear team,\n");
const QString kSelection = QStringLiteral("teh meeting moved to thursday.");
const QString kAfter = QStringLiteral("\nRegards");
const QString kWindowTitle = QStringLiteral("AI Quillvane");
const QString kReplaced = QStringLiteral("Replaced the selection with the answer");
const QString kFocusMoved = QStringLiteral("The focus moved since the key was pressed: the answer opens in the window");
const QString kNotPasted = QStringLiteral("The application did not paste the answer: it opens in the window");
const QString kSelectionChanged
    = QStringLiteral("The selection has changed since it was copied: the answer opens in the window");
const QMap<QString, QByteArray> kClipboard{
    {"text/plain", "held before the press"}, {"text/html", "<b>held</b> before"}};

} // namespace

class TestReplaceSelectionX11 final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void answerReplacesTheSelection();
    void answerWaitsForTheTarget_data();
    void answerWaitsForTheTarget();
    void quitMidPasteGivesTheClipboardBack_data();
    void quitMidPasteGivesTheClipboardBack();
    void everyCharacterIsCapturedAndPasted_data();
    void everyCharacterIsCapturedAndPasted();
    void focusMovedOpensTheWindow();
    void lateAnswerGoesOnlyOverItsSelection_data();
    void lateAnswerGoesOnlyOverItsSelection();
    void failureOpensTheFailedWindow_data();
    void failureOpensTheFailedWindow();
    void nothingSelectedSendsNothing();
    void thinkingIsNeverPasted_data();
    void thinkingIsNeverPasted();

private:
    bool startPlugin();
    void press();
    QStringList keyStory() const;
    bool selectText();
    void saveWindowShot(const QString &name);

    XPluginSession m_session;
};

void TestReplaceSelectionX11::init()
{
    m_session.start(kToken);
}

void TestReplaceSelectionX11::cleanup()
{
    m_session.stop();
}

bool TestReplaceSelectionX11::startPlugin()
{
    if (!m_session.startPlugin())
        return false;
    const QJsonObject payload{{"settings", QJsonObject{{"prompt", kPrompt}, {"after_answer", "replace"}}},
        {"coordinates", QJsonObject{{"column", 0}, {"row", 0}}}};
    m_session.host().send({{"event", "willAppear"}, {"action", kAction}, {"context", kContext}, {"device", "DEV1"},
        {"payload", payload}});
    return true;
}

void TestReplaceSelectionX11::press()
{
    m_session.host().send({{"event", "keyUp"}, {"action", kAction}, {"context", kContext}, {"device", "DEV1"},
        {"payload", QJsonObject{{"settings", QJsonObject{{"prompt", kPrompt}, {"after_answer", "replace"}}}}}});
}

// The host's -info names one original Stream Deck: 72-pixel keys. The key appears with its own
// picture ("reset"), then tells of its press.
QStringList TestReplaceSelectionX11::keyStory() const
{
    QStringList problems;
    const QStringList words = KeyFrames::story(m_session.host().frames(), kContext, 72, problems);
    return problems.isEmpty() ? words : problems;
}

// The selection sits inside the text, so the test sees what stays around it.
bool TestReplaceSelectionX11::selectText()
{
    return m_session.editor().select(kBefore + kSelection + kAfter, int(kBefore.size()), int(kSelection.size()))
        && m_session.editor().offer(kClipboard);
}

void TestReplaceSelectionX11::saveWindowShot(const QString &name)
{
    QVERIFY(XWindows::saveScreenshot(XWindows::mappedWindowGeometry(kWindowTitle), name));
}

// The answer takes the selection's place in the application, which keeps the focus: no window
// opens, and the clipboard holds what it held before, every format.
void TestReplaceSelectionX11::answerReplacesTheSelection()
{
    QSignalSpy requests(&m_session.service(), &LocalAssistantService::requestReceived);
    QVERIFY(selectText());
    QVERIFY(startPlugin());
    press();

    QVERIFY(requests.wait(20000));
    QCOMPARE(m_session.service().lastRequest().prompt(), kPrompt + "\n\n" + kSelection);
    const QString answer = LocalAssistantService::answerFor(m_session.service().lastRequest().prompt());
    QTRY_COMPARE_WITH_TIMEOUT(m_session.editor().text(), kBefore + answer + kAfter, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(m_session.hostLog().contains(kReplaced), 10000);

    QCOMPARE(XWindows::mappedWindowCount(kWindowTitle), 0);
    QCOMPARE(m_session.editor().clipboardFormats().contains("text/html"), true);
    for (auto it = kClipboard.cbegin(); it != kClipboard.cend(); ++it)
        QCOMPARE(m_session.editor().clipboardData(it.key()), it.value());
    QTRY_COMPARE(keyStory(), (QStringList{"reset", "busy", "reset", "ok"}));
    QCOMPARE(m_session.hostLog(),
        (QStringList{kContext + " " + kAction, "Sending the selection to replace it with the answer",
            QStringLiteral("Captured selected text: %1 characters").arg(kSelection.size()), kReplaced}));
    QVERIFY(m_session.endSession());
    QVERIFY(!m_session.plugin().logText().contains("thursday"));
}

void TestReplaceSelectionX11::answerWaitsForTheTarget_data()
{
    QTest::addColumn<int>("pasteDelayMs");
    QTest::addColumn<bool>("clipboardManager");
    QTest::addColumn<bool>("pasted");

    QTest::newRow("pastes at once") << 0 << false << true;
    QTest::newRow("pastes 2 s late") << 2000 << false << true;
    QTest::newRow("never pastes") << -1 << false << false;
    QTest::newRow("clipboard manager, pastes late") << 2000 << true << true;
}

// The answer stays on the clipboard until the application the chord went to has taken it, late
// or not, whoever else reads it first (a clipboard manager reads each new content at once): the
// document never receives the clipboard of before. An application that never pastes leaves the
// answer to the window, and the key shows the alert. Either way the clipboard is the user's again.
void TestReplaceSelectionX11::answerWaitsForTheTarget()
{
    QFETCH(int, pasteDelayMs);
    QFETCH(bool, clipboardManager);
    QFETCH(bool, pasted);
    ClipboardManagerProcess manager;
    if (clipboardManager)
        QVERIFY(manager.start(true));
    QSignalSpy requests(&m_session.service(), &LocalAssistantService::requestReceived);
    QVERIFY(selectText());
    QVERIFY(m_session.editor().setPasteDelay(pasteDelayMs));
    QVERIFY(startPlugin());
    press();

    QVERIFY(requests.wait(20000));
    const QString answer = LocalAssistantService::answerFor(m_session.service().lastRequest().prompt());
    if (clipboardManager)
        QVERIFY(!manager.waitForLine("SEEN " + answer.toUtf8().toHex(), 20000).isEmpty());
    if (pasted) {
        QTRY_COMPARE_WITH_TIMEOUT(m_session.editor().text(), kBefore + answer + kAfter, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(m_session.hostLog().contains(kReplaced), 10000);
        QTRY_COMPARE(keyStory(), (QStringList{"reset", "busy", "reset", "ok"}));
        QCOMPARE(XWindows::mappedWindowCount(kWindowTitle), 0);
    } else {
        QVERIFY(QTest::qWaitFor([] { return XWindows::mappedWindowCount(kWindowTitle) == 1; }, 20000));
        QTRY_VERIFY(m_session.hostLog().contains(kNotPasted));
        QTRY_COMPARE(keyStory(), (QStringList{"reset", "busy", "reset", "alert"}));
        QCOMPARE(m_session.editor().text(), kBefore + kSelection + kAfter);
        QVERIFY(!m_session.hostLog().contains(kReplaced));
    }
    // Read here: the editor answers only with the focus, which the window has now taken.
    for (auto it = kClipboard.cbegin(); it != kClipboard.cend(); ++it)
        QTRY_COMPARE(QGuiApplication::clipboard()->mimeData()->data(it.key()), it.value());
    QVERIFY(m_session.endSession());
}

// The host goes while the answer waits on the clipboard for a paste: the plugin puts the user's
// clipboard back before it ends, so that the clipboard manager keeps that, not the answer.
void TestReplaceSelectionX11::quitMidPasteGivesTheClipboardBack_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("host closes") << 0;
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// The host going and a termination signal take one road out: the answer still waiting for a paste
// leaves the clipboard, and the clipboard manager keeps the user's content.
void TestReplaceSelectionX11::quitMidPasteGivesTheClipboardBack()
{
    QFETCH(int, signalNumber);
    ClipboardManagerProcess manager;
    QVERIFY(manager.start(true));
    QSignalSpy requests(&m_session.service(), &LocalAssistantService::requestReceived);
    QVERIFY(selectText());
    QVERIFY(m_session.editor().setPasteDelay(-1));
    QVERIFY(startPlugin());
    press();

    QVERIFY(requests.wait(20000));
    const QString answer = LocalAssistantService::answerFor(m_session.service().lastRequest().prompt());
    QVERIFY(!manager.waitForLine("SEEN " + answer.toUtf8().toHex(), 20000).isEmpty());
    if (signalNumber == 0) {
        QVERIFY(m_session.endSession());
    } else {
        PluginProcess &plugin = m_session.plugin();
        QCOMPARE(::kill(pid_t(plugin.process().processId()), signalNumber), 0);
        QVERIFY(plugin.waitForExit());
        QCOMPARE(plugin.exitStatus(), QProcess::NormalExit);
        QCOMPARE(plugin.exitCode(), 0);
    }

    const QByteArray saved = manager.waitForLine("SAVED ");
    QVERIFY2(!saved.isEmpty(), "the clipboard manager was offered nothing");
    QCOMPARE(QByteArray::fromHex(saved.mid(6)), kClipboard.value("text/plain"));
    QCOMPARE(m_session.editor().text(), kBefore + kSelection + kAfter);
}

void TestReplaceSelectionX11::everyCharacterIsCapturedAndPasted_data()
{
    QTest::addColumn<QString>("selection");

    QTest::newRow("no-break space") << QStringLiteral("10\u00A0000\u00A0km");
    QTest::newRow("narrow no-break space") << QStringLiteral("\u00AB\u202Foui\u202F\u00BB");
    QTest::newRow("line separator") << QStringLiteral("one\u2028two");
    QTest::newRow("ZWJ emoji") << QStringLiteral("\U0001F469\u200D\U0001F4BB");
    QTest::newRow("combining mark") << QStringLiteral("cafe\u0301");
    QTest::newRow("right-to-left with marks") << QStringLiteral("\u200F\u0645\u0631\u062D\u0628\u0627\u200E 42");
    QTest::newRow("tab") << QStringLiteral("name\tvalue");
}

// Copied by the chord, sent, answered (the service answers with the prompt itself) and pasted
// back, the text keeps every character.
void TestReplaceSelectionX11::everyCharacterIsCapturedAndPasted()
{
    QFETCH(QString, selection);
    m_session.service().setMode(LocalAssistantService::Mode::Echo);
    QSignalSpy requests(&m_session.service(), &LocalAssistantService::requestReceived);
    QVERIFY(m_session.editor().select(kBefore + selection + kAfter, int(kBefore.size()), int(selection.size())));
    QVERIFY(startPlugin());
    press();

    QVERIFY(requests.wait(20000));
    const QString prompt = kPrompt + "\n\n" + selection;
    QCOMPARE(m_session.service().lastRequest().prompt(), prompt);
    QTRY_COMPARE_WITH_TIMEOUT(m_session.editor().text(), kBefore + prompt + kAfter, 20000);
    QVERIFY(m_session.endSession());
}

// The user went on to another window before the answer came: nothing is pasted there, and the
// answer opens in the window.
void TestReplaceSelectionX11::focusMovedOpensTheWindow()
{
    m_session.service().setManualPacing(true);
    QSignalSpy requests(&m_session.service(), &LocalAssistantService::requestReceived);
    QVERIFY(selectText());
    QVERIFY(startPlugin());
    press();
    QVERIFY(requests.wait(20000));

    SelectionClientProcess elsewhere;
    QVERIFY(elsewhere.start());
    QVERIFY(elsewhere.showUnselected(QStringLiteral("another window")));
    for (int piece = 0; piece < 3; ++piece) {
        QTest::qWait(100);
        m_session.service().releaseNextPiece();
    }

    QVERIFY(QTest::qWaitFor([] { return XWindows::mappedWindowCount(kWindowTitle) == 1; }, 20000));
    QTRY_VERIFY(m_session.hostLog().contains(kFocusMoved));
    // The answer did not go where the selection was: the key says so.
    QTRY_COMPARE(keyStory(), (QStringList{"reset", "busy", "reset", "alert"}));
    QTest::qWait(500);
    saveWindowShot("replace-focus-moved-window.png");
    QCOMPARE(m_session.editor().text(), kBefore + kSelection + kAfter);
    QCOMPARE(elsewhere.text(), QStringLiteral("another window"));
    QVERIFY(!m_session.hostLog().contains(kReplaced));
    QVERIFY(m_session.endSession());
}

void TestReplaceSelectionX11::lateAnswerGoesOnlyOverItsSelection_data()
{
    QTest::addColumn<QString>("afterAnswer");
    QTest::addColumn<int>("from"); // of what is selected while the answer comes; -1: the selection stays
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("shot");

    const int regards = int((kBefore + kSelection).size()) + 1;
    QTest::newRow("selection unchanged") << "replace" << -1 << 0 << "";
    QTest::newRow("another paragraph selected")
        << "replace" << regards << int(kAfter.size()) - 1 << "replace-selection-changed-window.png";
    QTest::newRow("nothing selected any more") << "replace" << regards << 0 << "";
    QTest::newRow("insert, another paragraph selected") << "insert" << 0 << int(kBefore.size()) - 1 << "";
}

// A slow answer (three pieces 1.5 s apart) finds the user still in the same window, maybe with
// another paragraph selected by now: the answer goes only over the text it was asked about.
// Otherwise the document stays as it is, the window opens with the answer, and the key shows the
// alert; the clipboard is the user's again either way.
void TestReplaceSelectionX11::lateAnswerGoesOnlyOverItsSelection()
{
    QFETCH(QString, afterAnswer);
    QFETCH(int, from);
    QFETCH(int, length);
    QFETCH(QString, shot);
    m_session.service().setMode(LocalAssistantService::Mode::Slow);
    QSignalSpy requests(&m_session.service(), &LocalAssistantService::requestReceived);
    QVERIFY(selectText());
    QVERIFY(m_session.startPlugin());
    const QJsonObject settings{{"prompt", kPrompt}, {"after_answer", afterAnswer}};
    m_session.host().send({{"event", "willAppear"}, {"action", kAction}, {"context", kContext}, {"device", "DEV1"},
        {"payload", QJsonObject{{"settings", settings}, {"coordinates", QJsonObject{{"column", 0}, {"row", 0}}}}}});
    m_session.host().send({{"event", "keyUp"}, {"action", kAction}, {"context", kContext}, {"device", "DEV1"},
        {"payload", QJsonObject{{"settings", settings}}}});

    QVERIFY(requests.wait(20000));
    const QString answer = LocalAssistantService::answerFor(m_session.service().lastRequest().prompt());
    const QString text = kBefore + kSelection + kAfter;
    QTest::qWait(1000);
    if (from >= 0)
        QVERIFY(m_session.editor().reselect(from, length));
    QCOMPARE(keyStory(), (QStringList{"reset", "busy"}));

    if (from < 0) {
        QTRY_COMPARE_WITH_TIMEOUT(m_session.editor().text(), kBefore + answer + kAfter, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(m_session.hostLog().contains(kReplaced), 10000);
        QTRY_COMPARE(keyStory(), (QStringList{"reset", "busy", "reset", "ok"}));
        QCOMPARE(XWindows::mappedWindowCount(kWindowTitle), 0);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_session.editor().clipboardData("text/plain"), kClipboard.value("text/plain"), 10000);
    } else {
        QVERIFY(QTest::qWaitFor([] { return XWindows::mappedWindowCount(kWindowTitle) == 1; }, 20000));
        QTRY_VERIFY(m_session.hostLog().contains(kSelectionChanged));
        QTRY_COMPARE(keyStory(), (QStringList{"reset", "busy", "reset", "alert"}));
        QTest::qWait(500);
        if (!shot.isEmpty())
            saveWindowShot(shot);
        QCOMPARE(m_session.editor().text(), text);
        QVERIFY(!m_session.hostLog().contains(kReplaced));
        QVERIFY(!m_session.hostLog().contains(QStringLiteral("Inserted the answer after the selection")));
        for (auto it = kClipboard.cbegin(); it != kClipboard.cend(); ++it)
            QTRY_COMPARE(QGuiApplication::clipboard()->mimeData()->data(it.key()), it.value());
    }
    QVERIFY(m_session.endSession());
}

void TestReplaceSelectionX11::failureOpensTheFailedWindow_data()
{
    QTest::addColumn<int>("mode"); // of the Quillvane service, or -1
    QTest::addColumn<int>("openAiMode"); // of the OpenAI-compatible service, or -1
    QTest::addColumn<QString>("shot");

    using Mode = LocalAssistantService::Mode;
    using OpenAiMode = LocalAssistantService::OpenAiMode;
    QTest::newRow("service error") << int(Mode::ServerErrorJson) << -1 << "replace-failed-window.png";
    QTest::newRow("answer cut at 4 MiB") << int(Mode::HugeAnswer) << -1 << "";
    QTest::newRow("length limit") << -1 << int(OpenAiMode::Length) << "replace-cut-by-length-window.png";
    QTest::newRow("content filter") << -1 << int(OpenAiMode::ContentFilter) << "";
    QTest::newRow("no finish reason") << -1 << int(OpenAiMode::WithoutReason) << "";
}

// A request that fails opens the window with its error, so the user sees why; nothing is pasted.
// An answer that is not whole (cut by the service's limit or filter, or by the reader's) is no
// answer to paste either: the window opens with it and the note.
void TestReplaceSelectionX11::failureOpensTheFailedWindow()
{
    QFETCH(int, mode);
    QFETCH(int, openAiMode);
    QFETCH(QString, shot);

    if (mode >= 0)
        m_session.service().setMode(LocalAssistantService::Mode(mode));
    if (openAiMode >= 0)
        m_session.service().setOpenAiMode(LocalAssistantService::OpenAiMode(openAiMode));
    QSignalSpy requests(&m_session.service(), &LocalAssistantService::requestReceived);
    QVERIFY(selectText());
    QVERIFY(startPlugin());
    if (openAiMode >= 0) {
        m_session.host().send({{"event", "didReceiveGlobalSettings"},
            {"payload",
                QJsonObject{{"settings",
                    QJsonObject{{"quillvane_api_token", kToken}, {"service", "openai"},
                        {"openai_base_url", m_session.service().openAiBaseUrl()}, {"openai_model", "local-small"}}}}}});
    }
    press();

    QVERIFY(requests.wait(20000));
    QCOMPARE(m_session.service().lastRequest().path(),
        QByteArray(openAiMode >= 0 ? "/v1/chat/completions" : "/api/v2/search"));
    QVERIFY(QTest::qWaitFor([] { return XWindows::mappedWindowCount(kWindowTitle) == 1; }, 30000));
    QTRY_COMPARE_WITH_TIMEOUT(keyStory(), (QStringList{"reset", "busy", "reset", "alert"}), 10000);
    QTest::qWait(500);
    if (!shot.isEmpty())
        saveWindowShot(shot);
    QCOMPARE(m_session.editor().text(), kBefore + kSelection + kAfter);
    QVERIFY(!m_session.hostLog().contains(kReplaced));
    QVERIFY(m_session.endSession());
}

void TestReplaceSelectionX11::nothingSelectedSendsNothing()
{
    QVERIFY(m_session.editor().showUnselected(kBefore + kSelection + kAfter));
    QVERIFY(m_session.editor().clearClipboard());
    QVERIFY(startPlugin());
    press();

    QTRY_COMPARE_WITH_TIMEOUT(keyStory(), (QStringList{"reset", "busy", "reset", "alert"}), 10000);
    QTest::qWait(500);
    QCOMPARE(m_session.service().requests().size(), 0);
    QCOMPARE(XWindows::mappedWindowCount(kWindowTitle), 0);
    QCOMPARE(m_session.editor().text(), kBefore + kSelection + kAfter);
    QVERIFY(m_session.hostLog().contains("Nothing selected: nothing to replace"));
    QVERIFY(m_session.endSession());
}

void TestReplaceSelectionX11::thinkingIsNeverPasted_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("think tags") << int(LocalAssistantService::OpenAiMode::ThinkTags);
    QTest::newRow("reasoning_content") << int(LocalAssistantService::OpenAiMode::ReasoningContent);
}

// A reasoning model's thinking is no part of the answer: only the answer takes the selection's place.
void TestReplaceSelectionX11::thinkingIsNeverPasted()
{
    QFETCH(int, mode);
    m_session.service().setOpenAiMode(LocalAssistantService::OpenAiMode(mode));
    QSignalSpy requests(&m_session.service(), &LocalAssistantService::requestReceived);
    QVERIFY(selectText());
    QVERIFY(startPlugin());
    const QJsonObject global{{"quillvane_api_token", kToken}, {"service", "openai"},
        {"openai_base_url", m_session.service().openAiBaseUrl()}, {"openai_model", "local-thinker"},
        {"answer_language", "none"}};
    m_session.host().send({{"event", "didReceiveGlobalSettings"}, {"payload", QJsonObject{{"settings", global}}}});
    press();

    QVERIFY(requests.wait(20000));
    const LocalServiceRequest request = m_session.service().lastRequest();
    QCOMPARE(request.path(), QByteArray("/v1/chat/completions"));
    const QString answer = LocalAssistantService::openAiAnswerFor(request.json());
    QTRY_COMPARE_WITH_TIMEOUT(m_session.editor().text(), kBefore + answer + kAfter, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(m_session.hostLog().contains(kReplaced), 10000);
    QCOMPARE(XWindows::mappedWindowCount(kWindowTitle), 0);
    QVERIFY(!m_session.editor().text().contains(QStringLiteral("Keep it short")));
    QVERIFY(m_session.endSession());
}

QTEST_MAIN(TestReplaceSelectionX11)
#include "tst_replaceselection_x11.moc"

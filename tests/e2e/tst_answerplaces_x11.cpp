// SPDX-License-Identifier: MIT
// Where a prompt key's answer goes besides the window's answer box, with the real binary on a real
// X server beside another application holding a selection: back over the selection or after it
// from the window (Replace selection, Insert after selection, Enter when reviewing), after it
// from the key, or onto the clipboard.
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
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString kToken = QStringLiteral("places-session-token-51d7");
const QString kAction = QStringLiteral("io.quillvane.plugin.prompt");
const QString kContext = QStringLiteral("PLACES-KEY-1");
const QString kPrompt = QStringLiteral("Proofread:");
const QString kBefore = QStringLiteral("Dear team,\n");
const QString kSelection = QStringLiteral("teh meeting moved to thursday.");
const QString kAfter = QStringLiteral("\nRegards");
const QString kWindowTitle = QStringLiteral("AI Quillvane");
const QMap<QString, QByteArray> kClipboard{{"text/plain", "held before the press"}};

// Typed as a user types them, into whatever window has the keyboard focus.
bool typeKeys(const QString &keys)
{
    return QProcess::execute(
               QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys})
        == 0;
}

} // namespace

class TestAnswerPlacesX11 final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void answerLandsInTheEditor_data();
    void answerLandsInTheEditor();
    void placingFailsKeepsTheWindow_data();
    void placingFailsKeepsTheWindow();
    void copyKeepsTheAnswerOnTheClipboard();

private:
    void placeKey(const QString &afterAnswer);
    void press(const QString &afterAnswer);
    QStringList keyStory() const;

    XPluginSession m_session;
};

void TestAnswerPlacesX11::init()
{
    m_session.start(kToken);
}

void TestAnswerPlacesX11::cleanup()
{
    m_session.stop();
}

void TestAnswerPlacesX11::placeKey(const QString &afterAnswer)
{
    QVERIFY(m_session.startPlugin());
    const QJsonObject payload{{"settings", QJsonObject{{"prompt", kPrompt}, {"after_answer", afterAnswer}}},
        {"coordinates", QJsonObject{{"column", 0}, {"row", 0}}}};
    m_session.host().send({{"event", "willAppear"}, {"action", kAction}, {"context", kContext}, {"device", "DEV1"},
        {"payload", payload}});
}

void TestAnswerPlacesX11::press(const QString &afterAnswer)
{
    m_session.host().send({{"event", "keyUp"}, {"action", kAction}, {"context", kContext}, {"device", "DEV1"},
        {"payload", QJsonObject{{"settings", QJsonObject{{"prompt", kPrompt}, {"after_answer", afterAnswer}}}}}});
}

QStringList TestAnswerPlacesX11::keyStory() const
{
    QStringList problems;
    const QStringList words = KeyFrames::story(m_session.host().frames(), kContext, 72, problems);
    return problems.isEmpty() ? words : problems;
}

void TestAnswerPlacesX11::answerLandsInTheEditor_data()
{
    QTest::addColumn<QString>("afterAnswer");
    QTest::addColumn<QString>("keys"); // typed in the window once the answer is whole; none: no window
    QTest::addColumn<bool>("inserted");
    QTest::addColumn<QString>("logLine");

    const QString replaced = QStringLiteral("Replaced the selection with the answer");
    const QString inserted = QStringLiteral("Inserted the answer after the selection");
    QTest::newRow("review, Enter") << "review"
                                   << "Return" << false << replaced;
    QTest::newRow("window, Replace selection") << "window"
                                               << "alt+r" << false << replaced;
    QTest::newRow("window, Insert after selection") << "window"
                                                    << "alt+i" << true << inserted;
    QTest::newRow("key inserts") << "insert"
                                 << "" << true << inserted;
}

// From the window the application the text came from is brought back to the front and pastes
// the answer, and the window goes; a key set to insert does the same without a window. The
// clipboard is the user's again afterwards.
void TestAnswerPlacesX11::answerLandsInTheEditor()
{
    QFETCH(QString, afterAnswer);
    QFETCH(QString, keys);
    QFETCH(bool, inserted);
    QFETCH(QString, logLine);

    QSignalSpy requests(&m_session.service(), &LocalAssistantService::requestReceived);
    QVERIFY(m_session.editor().select(kBefore + kSelection + kAfter, int(kBefore.size()), int(kSelection.size())));
    QVERIFY(m_session.editor().offer(kClipboard));
    placeKey(afterAnswer);
    press(afterAnswer);
    QVERIFY(requests.wait(20000));
    const QString answer = LocalAssistantService::answerFor(m_session.service().lastRequest().prompt());

    QTRY_COMPARE_WITH_TIMEOUT(keyStory(), (QStringList{"reset", "busy", "reset", "ok"}), 20000);
    if (!keys.isEmpty()) {
        QCOMPARE(XWindows::mappedWindowCount(kWindowTitle), 1);
        QVERIFY(XWindows::focus(kWindowTitle));
        if (afterAnswer == QLatin1String("review"))
            QVERIFY(XWindows::saveScreenshot(XWindows::mappedWindowGeometry(kWindowTitle), "review-window.png"));
        QVERIFY(typeKeys(keys));
    }
    const QString expected = inserted ? kBefore + kSelection + "\n" + answer + kAfter : kBefore + answer + kAfter;
    QTRY_COMPARE_WITH_TIMEOUT(m_session.editor().text(), expected, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(m_session.hostLog().contains(logLine), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(XWindows::mappedWindowCount(kWindowTitle), 0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_session.editor().clipboardData("text/plain"), kClipboard.value("text/plain"), 10000);
    QVERIFY(m_session.endSession());
}

void TestAnswerPlacesX11::placingFailsKeepsTheWindow_data()
{
    QTest::addColumn<bool>("sourceGone");
    QTest::addColumn<bool>("pastes");
    QTest::addColumn<bool>("selectionChanged");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QString>("shot");

    const QString changed
        = QStringLiteral("The selection has changed since it was copied: the answer stays in the window");
    QTest::newRow("application gone") << true << true << false << "Return"
                                      << "The window the text came from has closed: nothing was pasted"
                                      << "review-source-gone-window.png";
    QTest::newRow("paste not taken") << false << false << false << "Return"
                                     << "The application did not paste the answer: it stays in the window"
                                     << "review-not-pasted-window.png";
    QTest::newRow("another paragraph selected, Replace selection")
        << false << true << true << "Return" << changed << "review-selection-changed-window.png";
    QTest::newRow("another paragraph selected, Insert after selection")
        << false << true << true << "alt+i" << changed << "";
}

// The application the text came from has gone when Replace selection is pressed, never takes
// the paste, or has another paragraph selected by now: nothing is pasted anywhere, the window
// stays with the answer and says why, and the clipboard is the user's again.
void TestAnswerPlacesX11::placingFailsKeepsTheWindow()
{
    QFETCH(bool, sourceGone);
    QFETCH(bool, pastes);
    QFETCH(bool, selectionChanged);
    QFETCH(QString, keys);
    QFETCH(QString, logLine);
    QFETCH(QString, shot);

    QSignalSpy requests(&m_session.service(), &LocalAssistantService::requestReceived);
    auto source = std::make_unique<SelectionClientProcess>();
    QVERIFY(source->start());
    QVERIFY(source->select(kBefore + kSelection + kAfter, int(kBefore.size()), int(kSelection.size())));
    QVERIFY(source->offer(kClipboard));
    if (!pastes)
        QVERIFY(source->setPasteDelay(-1));
    placeKey("review");
    press("review");
    QVERIFY(requests.wait(20000));
    QTRY_COMPARE_WITH_TIMEOUT(keyStory(), (QStringList{"reset", "busy", "reset", "ok"}), 20000);
    if (sourceGone)
        source.reset();
    // "Dear team," selected instead.
    if (selectionChanged)
        QVERIFY(source->reselect(0, int(kBefore.size()) - 1));

    QVERIFY(XWindows::focus(kWindowTitle));
    QVERIFY(typeKeys(keys));
    QTRY_VERIFY_WITH_TIMEOUT(m_session.hostLog().contains(logLine), 20000);
    QTest::qWait(500);
    QCOMPARE(XWindows::mappedWindowCount(kWindowTitle), 1);
    if (!shot.isEmpty())
        QVERIFY(XWindows::saveScreenshot(XWindows::mappedWindowGeometry(kWindowTitle), shot));
    if (!sourceGone) {
        QCOMPARE(source->text(), kBefore + kSelection + kAfter);
        QTRY_COMPARE(QGuiApplication::clipboard()->mimeData()->data("text/plain"), kClipboard.value("text/plain"));
    }
    QCOMPARE(m_session.editor().text(), QString());
    QVERIFY(!m_session.hostLog().contains(QStringLiteral("Replaced the selection with the answer")));
    QVERIFY(!m_session.hostLog().contains(QStringLiteral("Inserted the answer after the selection")));
    QVERIFY(m_session.endSession());
}

// No window, the document as it was, the check mark, and the answer on the clipboard to stay.
void TestAnswerPlacesX11::copyKeepsTheAnswerOnTheClipboard()
{
    QSignalSpy requests(&m_session.service(), &LocalAssistantService::requestReceived);
    QVERIFY(m_session.editor().select(kBefore + kSelection + kAfter, int(kBefore.size()), int(kSelection.size())));
    QVERIFY(m_session.editor().offer(kClipboard));
    placeKey("copy");
    press("copy");
    QVERIFY(requests.wait(20000));
    QCOMPARE(m_session.service().lastRequest().prompt(), kPrompt + "\n\n" + kSelection);
    const QString answer = LocalAssistantService::answerFor(m_session.service().lastRequest().prompt());

    QTRY_COMPARE_WITH_TIMEOUT(keyStory(), (QStringList{"reset", "busy", "reset", "ok"}), 20000);
    QTRY_VERIFY(m_session.hostLog().contains(QStringLiteral("Copied the answer to the clipboard")));
    QTRY_COMPARE_WITH_TIMEOUT(m_session.editor().clipboardData("text/plain"), answer.toUtf8(), 10000);
    // Still there a while later: nothing puts the old clipboard back over it.
    QTest::qWait(1500);
    QCOMPARE(m_session.editor().clipboardData("text/plain"), answer.toUtf8());
    QCOMPARE(XWindows::mappedWindowCount(kWindowTitle), 0);
    QCOMPARE(m_session.editor().text(), kBefore + kSelection + kAfter);
    QCOMPARE(m_session.editor().chordCount(), 1);
    QVERIFY(m_session.endSession());
}

QTEST_MAIN(TestAnswerPlacesX11)
#include "tst_answerplaces_x11.moc"

// SPDX-License-Identifier: MIT
// A replacing prompt key whose answer the application in front never pastes (a read-only field,
// the focus moved inside the same window), or must not paste (another paragraph is selected by
// the time the answer is whole), on a real X server: the plugin wired to the real window, another
// X client that ignores Ctrl+V or changes its selection, and a local HTTPS service.
#include "LocalAssistantService.h"
#include "PromptWindows.h"
#include "SelectionClientProcess.h"
#include "WindowedPlugin.h"
#include "XWindows.h"
#include "window/CustomQPushButton.h"
#include "window/QuillvaneWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString kToken = QStringLiteral("not-pasted-token");
const QString kPrompt = QStringLiteral("Proofread:");
const QString kText = QStringLiteral("the text that stays as it was");
const QByteArray kClipboard = "the user's clipboard";
const QString kNotPasted = QStringLiteral("The application did not paste the answer: it opens in the window");
const QString kParagraphs = QStringLiteral("First paragraph, the one sent.\nSecond paragraph, selected later.");
const QString kEditorTitle = QStringLiteral("Selection client");
const int kFirstLength = 30;
const int kSecondFrom = 31;
const QString kWhyNotPlaced = QStringLiteral("The selected text has changed since it was copied: nothing was pasted.");

} // namespace

class TestAnswerNotPastedX11 final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answerOpensInTheWindow_data();
    void answerOpensInTheWindow();
    void selectionChangedPastesNothing_data();
    void selectionChangedPastesNothing();

private:
    LocalAssistantService m_service;
    SelectionClientProcess m_editor;
};

void TestAnswerNotPastedX11::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    m_service.setToken(kToken);
    qputenv("QUILLVANE_SERVICE_DOMAIN", m_service.serviceDomain().toUtf8());
    qputenv("QUILLVANE_CA_CERTIFICATES", m_service.certificatePath().toUtf8());
    QVERIFY2(m_editor.start(), "the selection client did not get the keyboard focus");
}

void TestAnswerNotPastedX11::answerOpensInTheWindow_data()
{
    QTest::addColumn<bool>("inMultiAction");
    // The multi-action's later steps may be typing into the application: the window opens behind.
    // First: the key's window takes the focus from the editor, which no window manager gives back.
    QTest::newRow("a step of a multi-action") << true;
    QTest::newRow("a key") << false;
}

// Nothing is lost: the window holds the whole answer, the key shows the alert rather than the
// check mark, the text is untouched, and the clipboard is the user's again.
void TestAnswerNotPastedX11::answerOpensInTheWindow()
{
    QFETCH(bool, inMultiAction);
    QVERIFY(m_editor.select(kText));
    QVERIFY(m_editor.offer({{"text/plain", kClipboard}}));
    QVERIFY(m_editor.setPasteDelay(-1));

    WindowedPlugin wired({{"quillvane_api_token", kToken}});
    const QJsonObject settings{{"prompt", kPrompt}, {"after_answer", "replace"}};
    QSignalSpy requests(&m_service, &LocalAssistantService::requestReceived);
    if (inMultiAction) {
        wired.pressInMultiAction("K1", settings);
    } else {
        wired.place("K1", settings);
        wired.press("K1");
    }
    QVERIFY(requests.wait(20000));
    const QString answer = LocalAssistantService::answerFor(m_service.lastRequest().prompt());

    QTRY_COMPARE_WITH_TIMEOUT(PromptWindows::visible().size(), 1, 20000);
    QCOMPARE(PromptWindows::visible().first()->answer(), answer);
    QCOMPARE(wired.marks, QStringList{"alert"});
    QVERIFY(wired.hostLog.contains(kNotPasted));
    QCOMPARE(m_editor.text(), kText);
    QTRY_COMPARE(QGuiApplication::clipboard()->text().toUtf8(), kClipboard);
    QuillvaneWindow *window = PromptWindows::visible().first();
    if (!inMultiAction) {
        QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), 10000);
    } else {
        // Settled: any activation Qt was asked for has been handled by now.
        QTest::qWait(500);
        QVERIFY(!window->isActiveWindow());
    }
    delete window;
}

void TestAnswerNotPastedX11::selectionChangedPastesNothing_data()
{
    QTest::addColumn<QString>("afterAnswer");
    QTest::addColumn<QString>("button"); // pressed in the window once the answer is whole; none: the key pastes

    QTest::newRow("the key replaces") << "replace"
                                      << "";
    QTest::newRow("the key inserts") << "insert"
                                     << "";
    QTest::newRow("Replace selection") << "window"
                                       << "&Replace selection";
    QTest::newRow("Insert after selection") << "window"
                                            << "&Insert after selection";
}

// Another paragraph is selected while the answer comes (three pieces 1.5 s apart), or before
// the window's button is pressed: the editor keeps its text, the window holds the whole answer
// (and says why in its status line), the key shows the alert, the clipboard is the user's.
void TestAnswerNotPastedX11::selectionChangedPastesNothing()
{
    QFETCH(QString, afterAnswer);
    QFETCH(QString, button);
    // A window of an earlier row had the focus, which the editor cannot take back itself.
    QVERIFY(XWindows::focus(kEditorTitle));
    QVERIFY(m_editor.select(kParagraphs, 0, kFirstLength));
    QVERIFY(m_editor.offer({{"text/plain", kClipboard}}));
    QVERIFY(m_editor.setPasteDelay(0));
    m_service.setMode(LocalAssistantService::Mode::Slow);

    WindowedPlugin wired({{"quillvane_api_token", kToken}});
    wired.place("K1", {{"prompt", kPrompt}, {"after_answer", afterAnswer}});
    QSignalSpy requests(&m_service, &LocalAssistantService::requestReceived);
    wired.press("K1");
    QVERIFY2(requests.wait(20000), qPrintable(wired.hostLog.join(" | ")));
    m_service.setMode(LocalAssistantService::Mode::Answer);
    QCOMPARE(m_service.lastRequest().prompt(), kPrompt + "\n\n" + kParagraphs.left(kFirstLength));
    const QString answer = LocalAssistantService::answerFor(m_service.lastRequest().prompt());

    if (button.isEmpty()) {
        QTest::qWait(1000);
        QVERIFY(m_editor.reselect(kSecondFrom, int(kParagraphs.size()) - kSecondFrom));
        QTRY_COMPARE_WITH_TIMEOUT(PromptWindows::visible().size(), 1, 20000);
        QCOMPARE(wired.marks, QStringList{"alert"});
        QVERIFY(wired.hostLog.contains(
            QStringLiteral("The selection has changed since it was copied: the answer opens in the window")));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(wired.marks, QStringList{"ok"}, 20000);
        QVERIFY(m_editor.reselect(kSecondFrom, int(kParagraphs.size()) - kSecondFrom));
        QCOMPARE(PromptWindows::visible().size(), 1);
        // The window closes once the answer is in place.
        QPointer<QuillvaneWindow> shown = PromptWindows::visible().first();
        CustomQPushButton *place = PromptWindows::button(*shown, button);
        QVERIFY(place);
        place->click();
        QTRY_VERIFY_WITH_TIMEOUT(!shown || PromptWindows::statusLabel(*shown)->text() == kWhyNotPlaced, 20000);
        QVERIFY(shown && shown->isVisible());
        QVERIFY(wired.hostLog.contains(
            QStringLiteral("The selection has changed since it was copied: the answer stays in the window")));
    }
    QCOMPARE(PromptWindows::visible().size(), 1);
    QuillvaneWindow *window = PromptWindows::visible().first();
    QCOMPARE(window->answer(), answer);
    QCOMPARE(m_editor.text(), kParagraphs);
    QTRY_COMPARE(QGuiApplication::clipboard()->text().toUtf8(), kClipboard);
    delete window;
}

QTEST_MAIN(TestAnswerNotPastedX11)
#include "tst_answernotpasted_x11.moc"

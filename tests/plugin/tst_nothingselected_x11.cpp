// SPDX-License-Identifier: MIT
// A prompt key released while the application in front has nothing selected, on a real X server:
// the plugin wired to the real window, another X client with the keyboard focus, and a local
// HTTPS service. What the clipboard held (here a password) goes nowhere.
#include "ClipboardTestData.h"
#include "LocalAssistantService.h"
#include "MessageCapture.h"
#include "PromptWindows.h"
#include "SelectionClientProcess.h"
#include "WindowedPlugin.h"
#include "XWindows.h"
#include "window/CustomQPushButton.h"
#include "window/QuillvaneWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>

namespace {

const QString kAction = QStringLiteral("io.quillvane.plugin.prompt");
const QString kToken = QStringLiteral("nothing-selected-token");
const QString kPrompt = QStringLiteral("Make it friendlier:");
const QByteArray kSecret = "hunter2-correct-horse-battery-staple";
const QString kEditorTitle = QStringLiteral("Selection client");
const QString kNothingSelected
    = QStringLiteral("No text was selected. Type or paste it below the prompt, then press Send Prompt.");

// Every text any widget of the program shows.
QStringList shownTexts()
{
    QStringList texts;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        QList<QWidget *> widgets = top->findChildren<QWidget *>();
        widgets.append(top);
        for (QWidget *widget : widgets) {
            texts << widget->windowTitle() << widget->toolTip();
            if (auto *label = qobject_cast<QLabel *>(widget))
                texts << label->text();
            else if (auto *editor = qobject_cast<QPlainTextEdit *>(widget))
                texts << editor->toPlainText();
            else if (auto *browser = qobject_cast<QTextBrowser *>(widget))
                texts << browser->toPlainText();
            else if (auto *button = qobject_cast<QAbstractButton *>(widget))
                texts << button->text();
        }
    }
    return texts;
}

} // namespace

class TestNothingSelectedX11 final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void nothingSelectedSendsNothing();
    void copyWithoutTextIsNothingSelected_data();
    void copyWithoutTextIsNothingSelected();
    void otherProgramsCopyIsNeverSent();

private:
    LocalAssistantService m_service;
    SelectionClientProcess m_editor;
};

void TestNothingSelectedX11::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    m_service.setToken(kToken);
    qputenv("QUILLVANE_SERVICE_DOMAIN", m_service.serviceDomain().toUtf8());
    qputenv("QUILLVANE_CA_CERTIFICATES", m_service.certificatePath().toUtf8());
    QVERIFY2(m_editor.start(), "the selection client did not get the keyboard focus");
}

void TestNothingSelectedX11::nothingSelectedSendsNothing()
{
    QVERIFY(m_editor.showUnselected(QStringLiteral("a note with nothing selected in it")));
    QVERIFY(m_editor.offer({{"text/plain", kSecret}}));
    QVERIFY(QTest::qWaitFor([] { return QGuiApplication::clipboard()->text().toUtf8() == kSecret; }, 10000));

    MessageCapture log;
    WindowedPlugin wired({{"quillvane_api_token", kToken}});
    wired.place("K1", {{"prompt", kPrompt}});

    wired.press("K1");
    QTRY_COMPARE_WITH_TIMEOUT(PromptWindows::visible().size(), 1, 15000);
    QuillvaneWindow *window = PromptWindows::visible().first();
    QPlainTextEdit *prompt = PromptWindows::promptEditor(*window);
    QVERIFY(prompt);

    // The key's prompt and a blank line, waiting for the text; nothing sent.
    QCOMPARE(prompt->toPlainText(), kPrompt + "\n\n");
    QVERIFY(!prompt->isReadOnly());
    QCOMPARE(prompt->textCursor().position(), prompt->toPlainText().size());
    QVERIFY(shownTexts().contains(kNothingSelected));
    QCOMPARE(wired.hostLog,
        (QStringList{
            "K1 " + kAction, "Opening Quillvane custom prompt window", "Captured selected text: 0 characters"}));
    QTest::qWait(1000);
    QVERIFY(m_service.requests().isEmpty());

    // The window takes the focus once no further capture can follow.
    QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), 10000);
    QVERIFY(XWindows::saveScreenshot(window->frameGeometry(), "nothingselected-window.png"));

    for (const QString &text : shownTexts())
        QVERIFY2(!text.contains(QString::fromUtf8(kSecret)), qPrintable(text));
    for (const MessageCapture::Entry &entry : log.entries())
        QVERIFY2(!entry.text.contains(QString::fromUtf8(kSecret)), qPrintable(entry.text));
    for (const QString &line : std::as_const(wired.hostLog))
        QVERIFY(!line.contains(QString::fromUtf8(kSecret)));
    // The clipboard is as it was, still the editor's.
    QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), kSecret);
    // The editor answers only while it has the focus, which the window took.
    QVERIFY(m_editor.showUnselected(QStringLiteral("a note with nothing selected in it")));
    QVERIFY(m_editor.ownsClipboard());
    window->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), 10000);

    // The user types the text and sends it: the request carries that, after the prompt.
    QTest::keyClicks(prompt, QStringLiteral("typed by hand"));
    CustomQPushButton *send = PromptWindows::button(*window, "Send Prompt");
    QVERIFY(send);
    send->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_service.requests().size(), 1, 15000);
    QCOMPARE(m_service.lastRequest().prompt(), kPrompt + "\n\ntyped by hand");
    delete window;
}

void TestNothingSelectedX11::copyWithoutTextIsNothingSelected_data()
{
    QTest::addColumn<ClipboardTestData::Formats>("copied");

    // Qt also offers a list of addresses (text/uri-list) as text: this file manager does not.
    QTest::newRow("files in a file manager")
        << ClipboardTestData::Formats{{"x-special/gnome-copied-files", "copy\nfile:///home/user/report.pdf"}};
    QTest::newRow("an image") << ClipboardTestData::Formats{{"image/png", ClipboardTestData::pngImage()}};
}

// The application copies, but no text: there is nothing to send, not an empty selection to send.
void TestNothingSelectedX11::copyWithoutTextIsNothingSelected()
{
    QFETCH(ClipboardTestData::Formats, copied);
    QVERIFY(XWindows::focus(kEditorTitle));
    QVERIFY(m_editor.select(QStringLiteral("the editor copies something else than this")));
    QVERIFY(m_editor.copyAs(copied));
    QVERIFY(m_editor.offer({{"text/plain", kSecret}}));
    QVERIFY(QTest::qWaitFor([] { return QGuiApplication::clipboard()->text().toUtf8() == kSecret; }, 10000));
    const int copiesBefore = m_editor.copyCount();
    const qsizetype requestsBefore = m_service.requests().size();

    WindowedPlugin wired({{"quillvane_api_token", kToken}});
    wired.place("K1", {{"prompt", kPrompt}});
    wired.release("K1");

    QTRY_COMPARE_WITH_TIMEOUT(PromptWindows::visible().size(), 1, 15000);
    QuillvaneWindow *window = PromptWindows::visible().first();
    QCOMPARE(PromptWindows::promptEditor(*window)->toPlainText(), kPrompt + "\n\n");
    QVERIFY(!PromptWindows::promptEditor(*window)->isReadOnly());
    QVERIFY(shownTexts().contains(kNothingSelected));
    QCOMPARE(wired.hostLog.value(2), QStringLiteral("Captured selected text: 0 characters"));
    QTest::qWait(1000);
    QCOMPARE(m_service.requests().size(), requestsBefore);
    // What the clipboard held is back, in place of what the editor copied.
    QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), kSecret);
    QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasFormat(copied.firstKey()));
    // The editor answers only while it has the focus, which the window took.
    QVERIFY(XWindows::focus(kEditorTitle));
    QCOMPARE(m_editor.copyCount(), copiesBefore + 1);
    QVERIFY(m_editor.copyAs({}));
    delete window;
}

// Another program copies while the capture waits for the editor, which has nothing selected (a
// password manager's copy, a chat client's): none of it goes to the service, and it stays on the
// clipboard.
void TestNothingSelectedX11::otherProgramsCopyIsNeverSent()
{
    const QByteArray others = "copied by another program during the capture";
    SelectionClientProcess other;
    QVERIFY2(other.start(QStringLiteral("Another program")), "the other program did not start");
    QVERIFY(XWindows::focus(kEditorTitle));
    QVERIFY(m_editor.showUnselected(QStringLiteral("a note with nothing selected in it")));
    QVERIFY(m_editor.offer({{"text/plain", kSecret}}));
    QVERIFY(QTest::qWaitFor([] { return QGuiApplication::clipboard()->text().toUtf8() == kSecret; }, 10000));
    const qsizetype requestsBefore = m_service.requests().size();

    WindowedPlugin wired({{"quillvane_api_token", kToken}});
    wired.place("K1", {{"prompt", kPrompt}});
    QVERIFY(other.later(120, {"offer", "text/plain", others}));
    wired.press("K1");

    QTRY_COMPARE_WITH_TIMEOUT(PromptWindows::visible().size(), 1, 15000);
    QuillvaneWindow *window = PromptWindows::visible().first();
    QCOMPARE(PromptWindows::promptEditor(*window)->toPlainText(), kPrompt + "\n\n");
    QVERIFY(shownTexts().contains(kNothingSelected));
    QCOMPARE(wired.hostLog.value(2), QStringLiteral("Captured selected text: 0 characters"));
    QTest::qWait(1000);
    QCOMPARE(m_service.requests().size(), requestsBefore);
    for (const QString &text : shownTexts())
        QVERIFY2(!text.contains(QString::fromUtf8(others)), qPrintable(text));
    QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), others);
    delete window;
}

QTEST_MAIN(TestNothingSelectedX11)
#include "tst_nothingselected_x11.moc"

// SPDX-License-Identifier: MIT
// A prompt key released while a window of the program has the keyboard focus, on a real X server:
// the plugin wired to the real window, a local HTTPS service, and another X client that owns the
// clipboard. A copy chord would reach the program's own window, whose input Qt holds back while
// the capture waits: the window's selection is taken from the window, and the clipboard stays.
#include "LocalAssistantService.h"
#include "PromptWindows.h"
#include "SelectionClientProcess.h"
#include "WindowedPlugin.h"
#include "XWindows.h"
#include "plugin/QuillvaneUtils.h"
#include "window/QuillvaneWindow.h"

#include "api/QuillvaneApi.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>

#include <functional>

namespace {

const QString kToken = QStringLiteral("own-window-token");
const QString kPrompt = QStringLiteral("Explain:");
const QByteArray kClipboard = "on the clipboard before the keys";

QClipboard *clipboard()
{
    return QGuiApplication::clipboard();
}

// Selects the text from the first character of from up to the last of to, in a view of the window.
QString selectIn(QTextDocument *document, const std::function<void(const QTextCursor &)> &apply, const QString &from,
    const QString &to)
{
    const QString text = document->toRawText();
    const qsizetype start = text.indexOf(from);
    const qsizetype end = text.indexOf(to, start) + to.size();
    if (start < 0 || end < start + to.size())
        return QString();
    QTextCursor cursor(document);
    cursor.setPosition(int(start));
    cursor.setPosition(int(end), QTextCursor::KeepAnchor);
    apply(cursor);
    return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

} // namespace

class TestOwnWindowX11 final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void selectionInOwnWindow_data();
    void selectionInOwnWindow();

private:
    LocalAssistantService m_service;
    SelectionClientProcess m_editor;
};

void TestOwnWindowX11::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    m_service.setToken(kToken);
    qputenv("QUILLVANE_SERVICE_DOMAIN", m_service.serviceDomain().toUtf8());
    qputenv("QUILLVANE_CA_CERTIFICATES", m_service.certificatePath().toUtf8());
    QVERIFY2(m_editor.start(), "the selection client did not get the keyboard focus");
}

void TestOwnWindowX11::cleanup()
{
    qDeleteAll(PromptWindows::all());
}

void TestOwnWindowX11::selectionInOwnWindow_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");

    // Across a line break of the answer: it reads as the line feed the answer holds.
    QTest::newRow("part of the answer") << "plain"
                                        << "the real"
                                        << "You sent";
    QTest::newRow("part of the formatted answer") << "formatted"
                                                  << "development"
                                                  << "answer";
    QTest::newRow("nothing selected in the window") << "plain" << QString() << QString();
}

void TestOwnWindowX11::selectionInOwnWindow()
{
    QFETCH(QString, view);
    QFETCH(QString, from);
    QFETCH(QString, to);

    // The windows of the row before had the focus last.
    QVERIFY(XWindows::focus(QStringLiteral("Selection client")));
    QVERIFY(m_editor.select(QStringLiteral("the first selection")));
    QVERIFY(m_editor.offer({{"text/plain", kClipboard}}));
    QVERIFY(QTest::qWaitFor([] { return clipboard()->text().toUtf8() == kClipboard; }, 10000));

    WindowedPlugin wired({{"quillvane_api_token", kToken}});
    wired.place("K1", {{"prompt", kPrompt}});
    const int requestsBefore = int(m_service.requests().size());

    // The first key copies from the other client; its window shows the answer and takes the focus.
    wired.release("K1");
    QTRY_COMPARE_WITH_TIMEOUT(PromptWindows::visible().size(), 1, 15000);
    QuillvaneWindow *window = PromptWindows::visible().first();
    QSignalSpy answered(window->api(), &QuillvaneApi::streamingResponseFinished);
    QVERIFY(answered.wait(15000));
    QCOMPARE(m_service.lastRequest().prompt(), kPrompt + "\n\nthe first selection");
    QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), 10000);
    QCOMPARE(clipboard()->text().toUtf8(), kClipboard);

    QString part;
    if (view == "formatted") {
        QPushButton *toggle = PromptWindows::viewButton(*window, QStringLiteral("Formatted"));
        QVERIFY(toggle && toggle->isVisible());
        toggle->click();
        auto *formatted = window->findChild<QTextBrowser *>();
        QTRY_VERIFY(formatted->isVisible() && !formatted->document()->isEmpty());
        part = selectIn(
            formatted->document(), [formatted](const QTextCursor &cursor) { formatted->setTextCursor(cursor); }, from,
            to);
        formatted->setFocus();
    } else {
        QPlainTextEdit *answer = PromptWindows::answerEditor(*window);
        if (!from.isEmpty()) {
            part = selectIn(
                answer->document(), [answer](const QTextCursor &cursor) { answer->setTextCursor(cursor); }, from, to);
        }
        answer->setFocus();
    }
    QVERIFY(from.isEmpty() || part.startsWith(from));
    QVERIFY(from.isEmpty() || part.contains('\n') == (view == "plain"));
    QTRY_VERIFY(QApplication::focusWidget() && window->isAncestorOf(QApplication::focusWidget()));

    // The second key, with the window in front: its selection goes, and the clipboard stays.
    QSignalSpy clipboardChanges(clipboard(), &QClipboard::dataChanged);
    wired.hostLog.clear();
    wired.release("K1");
    QTRY_COMPARE_WITH_TIMEOUT(PromptWindows::visible().size(), 2, 15000);
    if (part.isEmpty()) {
        QTest::qWait(1000);
        QCOMPARE(m_service.requests().size(), requestsBefore + 1);
        QList<QuillvaneWindow *> opened = PromptWindows::visible();
        opened.removeOne(window);
        QCOMPARE(PromptWindows::promptEditor(*opened.value(0))->toPlainText(), kPrompt + "\n\n");
        QVERIFY(!PromptWindows::promptEditor(*opened.value(0))->isReadOnly());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(m_service.requests().size(), requestsBefore + 2, 15000);
        QCOMPARE(m_service.lastRequest().prompt(), kPrompt + "\n\n" + part);
    }
    QCOMPARE(wired.hostLog.value(2), QStringLiteral("Captured selected text: %1 characters").arg(part.size()));

    // A copy held back until the capture gave up would land now, or up to a second later.
    QTest::qWait(QuillvaneUtils::kLateCopyMs + 200);
    QCOMPARE(clipboardChanges.count(), 0);
    QCOMPARE(clipboard()->text().toUtf8(), kClipboard);
}

QTEST_MAIN(TestOwnWindowX11)
#include "tst_ownwindow_x11.moc"

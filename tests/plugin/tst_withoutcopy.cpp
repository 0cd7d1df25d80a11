// SPDX-License-Identifier: MIT
// A prompt key where no copy chord can be sent: offscreen, and (the same program) on an X server
// without the XTEST extension. The clipboard may hold anything copied at any time, a password an
// hour ago: by default its text opens in a window to be checked, and goes out only when the user
// sends it or has chosen "without_copy": "send". The plugin is wired to the real window and a
// local HTTPS service.
#include "LocalAssistantService.h"
#include "MessageCapture.h"
#include "PromptWindows.h"
#include "WindowedPlugin.h"
#include "XWindows.h"
#include "window/CustomQPushButton.h"
#include "window/QuillvaneWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonValue>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

namespace {

const QString kToken = QStringLiteral("without-copy-token");
const QString kPrompt = QStringLiteral("Summarise:");
const QString kClipboard = QStringLiteral("hunter2, copied an hour ago\nand a second line");
const QString kCheckNote = QStringLiteral(
    "Quillvane cannot copy the selection on this system. The clipboard's text is below: check it, then press "
    "Send Prompt.");
const QString kCannotCopy = QStringLiteral("Quillvane cannot copy the selection on this system (");

// A prompt key with the prompt, set to replace the selection or not.
QJsonObject keySettings(bool replace)
{
    QJsonObject settings{{"prompt", kPrompt}};
    if (replace)
        settings.insert("after_answer", "replace");
    return settings;
}

} // namespace

class TestWithoutCopy final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void promptKey_data();
    void promptKey();
    void reasonIsLoggedOncePerRun();
    void copyKey_data();
    void copyKey();

private:
    LocalAssistantService m_service;
};

void TestWithoutCopy::initTestCase()
{
    const QString platform = QGuiApplication::platformName();
    QVERIFY2(platform == "offscreen" || platform == "xcb", qPrintable(platform));
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
    m_service.setToken(kToken);
    qputenv("QUILLVANE_SERVICE_DOMAIN", m_service.serviceDomain().toUtf8());
    qputenv("QUILLVANE_CA_CERTIFICATES", m_service.certificatePath().toUtf8());
}

void TestWithoutCopy::init()
{
    QGuiApplication::clipboard()->setText(kClipboard);
}

void TestWithoutCopy::cleanup()
{
    qDeleteAll(PromptWindows::all());
}

void TestWithoutCopy::promptKey_data()
{
    QTest::addColumn<QJsonValue>("withoutCopy");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<bool>("sent");

    QTest::newRow("not chosen: shown") << QJsonValue(QJsonValue::Undefined) << false << false;
    QTest::newRow("show") << QJsonValue("show") << false << false;
    QTest::newRow("no choice of the list: shown") << QJsonValue("paste") << false << false;
    QTest::newRow("not text: shown") << QJsonValue(1) << false << false;
    QTest::newRow("send") << QJsonValue("send") << false << true;
    QTest::newRow("replace, not chosen: alert and shown") << QJsonValue(QJsonValue::Undefined) << true << false;
    QTest::newRow("replace, send: sent, the answer in the window") << QJsonValue("send") << true << true;
}

void TestWithoutCopy::promptKey()
{
    QFETCH(QJsonValue, withoutCopy);
    QFETCH(bool, replace);
    QFETCH(bool, sent);

    QJsonObject global{{"quillvane_api_token", kToken}};
    if (!withoutCopy.isUndefined())
        global.insert("without_copy", withoutCopy);
    WindowedPlugin wired(global);
    wired.place("K1", keySettings(replace));
    const qsizetype requestsBefore = m_service.requests().size();

    wired.press("K1");
    QTRY_COMPARE_WITH_TIMEOUT(PromptWindows::visible().size(), 1, 15000);
    QuillvaneWindow *window = PromptWindows::visible().first();
    QPlainTextEdit *prompt = PromptWindows::promptEditor(*window);
    const QString text = kPrompt + "\n\n" + kClipboard;
    QCOMPARE(wired.hostLog.value(2), QStringLiteral("Captured selected text: %1 characters").arg(kClipboard.size()));

    if (sent) {
        QTRY_COMPARE_WITH_TIMEOUT(m_service.requests().size(), requestsBefore + 1, 15000);
        QCOMPARE(m_service.lastRequest().prompt(), text);
        QCOMPARE(prompt->toPlainText(), text);
        // Nothing can be pasted here either: the answer shows in the window, and a replacing key
        // says with its alert that the selection was not replaced.
        QTRY_VERIFY_WITH_TIMEOUT(!PromptWindows::answerEditor(*window)->toPlainText().isEmpty(), 15000);
        if (replace)
            QTRY_COMPARE(wired.alerts.size(), 1);
        else
            QVERIFY(wired.alerts.isEmpty());
        return;
    }

    // The prompt, and below it the clipboard's text, unsent, the caret at the end.
    QCOMPARE(prompt->toPlainText(), text);
    QVERIFY(!prompt->isReadOnly());
    QCOMPARE(prompt->textCursor().position(), int(text.size()));
    QCOMPARE(PromptWindows::statusLabel(*window)->text(), kCheckNote);
    QVERIFY(PromptWindows::statusLabel(*window)->isVisible());
    QTest::qWait(500);
    QCOMPARE(m_service.requests().size(), requestsBefore);
    QCOMPARE(wired.alerts, replace ? QStringList{"K1"} : QStringList{});
    QCOMPARE(QGuiApplication::clipboard()->text(), kClipboard);
    if (QGuiApplication::platformName() == "xcb" && !replace && withoutCopy.isUndefined()) {
        QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow(), 10000);
        QVERIFY(XWindows::saveScreenshot(window->frameGeometry(), "withoutcopy-window.png"));
    }

    // Checked and sent by the user, it goes out as it stands.
    prompt->setPlainText(kPrompt + "\n\nchecked by hand");
    CustomQPushButton *send = PromptWindows::button(*window, "Send Prompt");
    QVERIFY(send && send->isVisible() && send->isEnabled());
    send->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_service.requests().size(), requestsBefore + 1, 15000);
    QCOMPARE(m_service.lastRequest().prompt(), kPrompt + "\n\nchecked by hand");
}

// The reason goes to the log once, not with every key; it says what this system lacks.
void TestWithoutCopy::reasonIsLoggedOncePerRun()
{
    MessageCapture log;
    {
        WindowedPlugin wired({{"quillvane_api_token", kToken}, {"without_copy", "send"}});
        // Two keys: one pressed twice while its request runs would stop it the second time.
        wired.place("K1", keySettings(false));
        wired.place("K2", keySettings(false));
        wired.press("K1");
        wired.press("K2");
        QTRY_COMPARE_WITH_TIMEOUT(PromptWindows::visible().size(), 2, 15000);
    }
    QStringList reasons = log.texts(QtInfoMsg);
    reasons.removeIf([](const QString &line) { return !line.startsWith(kCannotCopy); });
    QCOMPARE(reasons.size(), 1);
    const QString lacking = QGuiApplication::platformName() == "xcb" ? QStringLiteral("no XTEST extension")
                                                                     : QStringLiteral("not on X11");
    QVERIFY2(reasons.first().contains(lacking), qPrintable(reasons.first()));
    QVERIFY2(reasons.first().endsWith("): prompt keys take the clipboard's text"), qPrintable(reasons.first()));
}

void TestWithoutCopy::copyKey_data()
{
    QTest::addColumn<QJsonValue>("withoutCopy");
    QTest::addColumn<bool>("sent");

    QTest::newRow("not chosen: shown to check") << QJsonValue(QJsonValue::Undefined) << false;
    QTest::newRow("send: the answer copied") << QJsonValue("send") << true;
}

// A key that copies its answer needs no chord for that: with the clipboard's text sent as the
// user chose, the answer replaces it on the clipboard, no window opens and the key shows the
// check mark. Unchosen, the clipboard's text waits in the window to be checked, as for any key.
void TestWithoutCopy::copyKey()
{
    QFETCH(QJsonValue, withoutCopy);
    QFETCH(bool, sent);

    QJsonObject global{{"quillvane_api_token", kToken}};
    if (!withoutCopy.isUndefined())
        global.insert("without_copy", withoutCopy);
    WindowedPlugin wired(global);
    wired.place("K1", {{"prompt", kPrompt}, {"after_answer", "copy"}});
    const qsizetype requestsBefore = m_service.requests().size();
    wired.press("K1");

    if (!sent) {
        QTRY_COMPARE_WITH_TIMEOUT(PromptWindows::visible().size(), 1, 15000);
        QCOMPARE(PromptWindows::statusLabel(*PromptWindows::visible().first())->text(), kCheckNote);
        QCOMPARE(m_service.requests().size(), requestsBefore);
        QCOMPARE(QGuiApplication::clipboard()->text(), kClipboard);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(wired.marks, QStringList{"ok"}, 15000);
    QCOMPARE(m_service.lastRequest().prompt(), kPrompt + "\n\n" + kClipboard);
    QCOMPARE(QGuiApplication::clipboard()->text(), LocalAssistantService::answerFor(kPrompt + "\n\n" + kClipboard));
    QVERIFY(wired.hostLog.contains("Copied the answer to the clipboard"));
    QVERIFY(PromptWindows::visible().isEmpty());
}

QTEST_MAIN(TestWithoutCopy)
#include "tst_withoutcopy.moc"

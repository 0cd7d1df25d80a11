// SPDX-License-Identifier: MIT
#include "DesktopApp.h"
#include "LocalAssistantService.h"
#include "PluginProcess.h"
#include "TestHost.h"
#include "XPluginSession.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

const QString kToken = QStringLiteral("real-apps-token-7c2a");
const QString kAction = QStringLiteral("io.quillvane.plugin.prompt");
const QString kContext = QStringLiteral("KEY-REAL-1");
const QString kPrompt = QStringLiteral("Proofread this:");
const QString kFirstLine = QStringLiteral("First paragraph of the note.");
const QString kDocument = kFirstLine + QStringLiteral("\nSecond paragraph here with words.\nThird line.\n");
// A job no other test runs, to find it again.
const QString kJob = QStringLiteral("sleep 6171");

} // namespace

// Prompt keys over applications nobody here wrote, from the system's packages: the selection is
// read from PRIMARY, the clipboard untouched and no chord sent; a terminal never gets Ctrl+C.
class TestRealSelectionX11 final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void selectionIsReadWithoutTheClipboard_data();
    void selectionIsReadWithoutTheClipboard();
    void clearedSelectionIsNotSentAgain_data();
    void clearedSelectionIsNotSentAgain();

private:
    void addApplications(bool withTerminal);
    std::unique_ptr<DesktopApp> startApplication();
    void press();

    QTemporaryDir m_files;
    QString m_sessionBus;
    qint64 m_busPid = 0;
    XPluginSession m_session;
};

void TestRealSelectionX11::initTestCase()
{
    for (const char *program : {"mousepad", "featherpad", "chromium", "xterm", "dbus-daemon", "xdotool"}) {
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (tools/install-deps.sh)").arg(program)));
    }
    QFile document(m_files.filePath("note.txt"));
    QVERIFY(document.open(QIODevice::WriteOnly));
    document.write(kDocument.toUtf8());
    document.close();
    QFile page(m_files.filePath("note.html"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><body style=\"margin:0\"><textarea autofocus rows=\"10\" cols=\"60\" "
               "style=\"font:16px monospace;margin:0;border:0;padding:0\">"
        + kDocument.toUtf8() + "</textarea></body></html>");
    page.close();

    // One session bus for every application, as a desktop has: without one, some start their own
    // through dbus-launch, which outlives them.
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"),
        {QStringLiteral("--session"), QStringLiteral("--fork"), QStringLiteral("--print-address=1"),
            QStringLiteral("--print-pid=1")});
    QVERIFY(bus.waitForFinished(10000));
    const QStringList lines = QString::fromUtf8(bus.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    m_sessionBus = lines.at(0).trimmed();
    m_busPid = lines.at(1).trimmed().toLongLong();
}

void TestRealSelectionX11::cleanupTestCase()
{
    if (m_busPid > 0)
        ::kill(pid_t(m_busPid), SIGTERM);
}

void TestRealSelectionX11::init()
{
    m_session.start(kToken);
}

void TestRealSelectionX11::cleanup()
{
    m_session.stop();
}

void TestRealSelectionX11::addApplications(bool withTerminal)
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("windowClass");
    // Where the first line stands in the window, and where a click lands away from any text.
    QTest::addColumn<QPoint>("firstLine");
    QTest::addColumn<QPoint>("away");

    const QString note = m_files.filePath("note.txt");
    // GTK drops PRIMARY as the selection empties.
    QTest::newRow("Mousepad") << "mousepad" << QStringList{note} << "mousepad" << QPoint(40, 61) << QPoint(300, 300);
    // Qt keeps PRIMARY after a click, and notes the click's time on the window.
    QTest::newRow("FeatherPad") << "featherpad" << QStringList{note} << "featherpad" << QPoint(40, 106)
                                << QPoint(300, 300);
    QTest::newRow("Chromium textarea")
        << "chromium"
        << QStringList{"--no-sandbox", "--password-store=basic", "--user-data-dir=" + m_files.filePath("chromium"),
               "--no-first-run", "--disable-gpu", "--app=file://" + m_files.filePath("note.html")}
        << "chromium" << QPoint(40, 70) << QPoint(300, 200);
    if (withTerminal)
        QTest::newRow("xterm with a job running")
            << "xterm"
            << QStringList{"-fa", "DejaVu Sans Mono", "-geometry", "80x20+0+0", "-e", "sh", "-c",
                   "printf '" + kDocument.trimmed().replace('\n', "\\n") + "\\n'; exec " + kJob}
            << "xterm" << QPoint(40, 10) << QPoint(300, 200);
}

std::unique_ptr<DesktopApp> TestRealSelectionX11::startApplication()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, windowClass);
    auto app = std::make_unique<DesktopApp>(program, arguments, m_sessionBus);
    if (!app->start(windowClass))
        return nullptr;
    // Chromium lays its page out a moment after its window maps.
    QTest::qWait(program == "chromium" ? 3000 : 1000);
    if (!app->focus())
        return nullptr;
    return app;
}

void TestRealSelectionX11::press()
{
    const QJsonObject payload{
        {"settings", QJsonObject{{"prompt", kPrompt}}}, {"coordinates", QJsonObject{{"column", 0}, {"row", 0}}}};
    m_session.host().send(
        {{"event", "willAppear"}, {"action", kAction}, {"context", kContext}, {"device", "D"}, {"payload", payload}});
    m_session.host().send(
        {{"event", "keyUp"}, {"action", kAction}, {"context", kContext}, {"device", "D"}, {"payload", payload}});
}

void TestRealSelectionX11::selectionIsReadWithoutTheClipboard_data()
{
    addApplications(true);
}

// A triple click selects the first line, as a user would; no copy is made, so the clipboard never
// changes hands, and the job in the terminal runs on.
void TestRealSelectionX11::selectionIsReadWithoutTheClipboard()
{
    QFETCH(QString, program);
    QFETCH(QPoint, firstLine);
    QVERIFY(m_session.startPlugin());
    const std::unique_ptr<DesktopApp> app = startApplication();
    QVERIFY(app);
    QVERIFY(app->click(firstLine.x(), firstLine.y(), 3));
    QTest::qWait(500);

    QSignalSpy clipboardChanges(QGuiApplication::clipboard(), &QClipboard::dataChanged);
    QSignalSpy requests(&m_session.service(), &LocalAssistantService::requestReceived);
    press();
    QVERIFY2(requests.wait(20000), qPrintable(m_session.hostLog().join('\n')));
    const QString prompt = m_session.service().lastRequest().prompt();
    QVERIFY2(prompt.startsWith(kPrompt + "\n\n"), qPrintable(prompt));
    QCOMPARE(prompt.mid(kPrompt.size() + 2).trimmed(), kFirstLine);
    QTest::qWait(1500);
    QCOMPARE(clipboardChanges.size(), 0);
    if (program == "xterm") {
        QProcess job;
        job.start(QStringLiteral("pgrep"), {QStringLiteral("-f"), kJob});
        QVERIFY(job.waitForFinished(5000));
        QVERIFY2(job.exitCode() == 0, "the terminal's job was interrupted");
    }
    QVERIFY(m_session.endSession());
}

void TestRealSelectionX11::clearedSelectionIsNotSentAgain_data()
{
    addApplications(false);
}

// A click away clears the selection; what PRIMARY may still hold is not the selection any more.
void TestRealSelectionX11::clearedSelectionIsNotSentAgain()
{
    QFETCH(QPoint, firstLine);
    QFETCH(QPoint, away);
    QVERIFY(m_session.startPlugin());
    const std::unique_ptr<DesktopApp> app = startApplication();
    QVERIFY(app);
    QVERIFY(app->click(firstLine.x(), firstLine.y(), 3));
    QTest::qWait(300);
    QVERIFY(app->click(away.x(), away.y()));
    QTest::qWait(500);

    QSignalSpy requests(&m_session.service(), &LocalAssistantService::requestReceived);
    press();
    QVERIFY(QTest::qWaitFor(
        [&] { return m_session.hostLog().contains(QStringLiteral("Captured selected text: 0 characters")); }, 10000));
    QTest::qWait(1000);
    QCOMPARE(requests.size(), 0);
    QVERIFY(m_session.endSession());
}

QTEST_MAIN(TestRealSelectionX11)
#include "tst_realselection_x11.moc"

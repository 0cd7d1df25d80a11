// SPDX-License-Identifier: MIT
#include "DesktopApp.h"
#include "LocalAssistantService.h"
#include "PluginProcess.h"
#include "TestHost.h"
#include "XPluginSession.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMimeData>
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
const QByteArray kDatabasePassword = "database-pass-31";
const QString kPassword = QStringLiteral("S3cret-Passw0rd!");
const QString kPasswordHint = QStringLiteral("x-kde-passwordManagerHint");
constexpr int kPresses = 20;

// CopyQ with a home of its own, watching the clipboard as on many desktops.
class CopyQ final
{
public:
    explicit CopyQ(const QString &home)
    {
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("HOME"), home);
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            m_environment.insert(QLatin1String(name), home + QLatin1Char('/') + QLatin1String(name));
        QDir().mkpath(home + QStringLiteral("/XDG_RUNTIME_DIR"));
        QFile::setPermissions(home + QStringLiteral("/XDG_RUNTIME_DIR"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_server.setProcessEnvironment(m_environment);
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.setStandardOutputFile(QProcess::nullDevice());
    }
    ~CopyQ()
    {
        run({QStringLiteral("exit")});
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(3000);
    }

    // With its documented automatic command for content a password manager marked.
    bool start()
    {
        const QString folder = m_environment.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/copyq");
        QDir().mkpath(folder);
        QFile commands(folder + QStringLiteral("/copyq-commands.ini"));
        if (!commands.open(QIODevice::WriteOnly))
            return false;
        commands.write("[Commands]\n1\\Automatic=true\n1\\Command=copyq: ignore()\n"
                       "1\\Input=x-kde-passwordManagerHint\n1\\Name=Ignore passwords\nsize=1\n");
        commands.close();
        m_server.start(QStringLiteral("copyq"), {QStringLiteral("--start-server")});
        return m_server.waitForStarted(10000)
            && QTest::qWaitFor([this] { return !run({QStringLiteral("size")}).isNull(); }, 20000);
    }

    // Every item of its history, newest first.
    QStringList history() const
    {
        const QString script = QStringLiteral(
            "var items = []; for (var i = 0; i < size(); ++i) items.push(str(read(i))); "
            "print(JSON.stringify(items))");
        return QJsonDocument::fromJson(run({QStringLiteral("eval"), script}).toUtf8()).toVariant().toStringList();
    }

private:
    // Null when CopyQ does not answer.
    QString run(const QStringList &arguments) const
    {
        QProcess client;
        client.setProcessEnvironment(m_environment);
        client.start(QStringLiteral("copyq"), arguments);
        if (!client.waitForFinished(10000) || client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0)
            return {};
        return QString::fromUtf8(client.readAllStandardOutput() + QByteArray(""));
    }

    QProcessEnvironment m_environment;
    QProcess m_server;
};

bool run(const QString &program, const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool clipboardHoldsThePassword()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->text() == kPassword && data->data(kPasswordHint) == "secret";
}

} // namespace

// Prompt keys over applications nobody here wrote, from the system's packages: the selection is
// read from PRIMARY, the clipboard untouched and no chord sent; a terminal never gets Ctrl+C.
class TestRealAppsX11 final : public QObject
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
    void passwordStaysOutOfTheClipboardHistory_data();
    void passwordStaysOutOfTheClipboardHistory();

private:
    void addApplications(bool withTerminal);
    std::unique_ptr<DesktopApp> startApplication();
    void press();

    QTemporaryDir m_files;
    QString m_sessionBus;
    qint64 m_busPid = 0;
    XPluginSession m_session;
};

void TestRealAppsX11::initTestCase()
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

void TestRealAppsX11::cleanupTestCase()
{
    if (m_busPid > 0)
        ::kill(pid_t(m_busPid), SIGTERM);
}

void TestRealAppsX11::init()
{
    m_session.start(kToken);
}

void TestRealAppsX11::cleanup()
{
    m_session.stop();
}

void TestRealAppsX11::addApplications(bool withTerminal)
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

std::unique_ptr<DesktopApp> TestRealAppsX11::startApplication()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, windowClass);
    qInfo("starting %s and waiting for its window", qPrintable(program));
    auto app = std::make_unique<DesktopApp>(program, arguments, m_sessionBus);
    if (!app->start(windowClass))
        return nullptr;
    // Chromium lays its page out a moment after its window maps.
    QTest::qWait(program == "chromium" ? 3000 : 1000);
    if (!app->focus())
        return nullptr;
    return app;
}

void TestRealAppsX11::press()
{
    const QJsonObject payload{
        {"settings", QJsonObject{{"prompt", kPrompt}}}, {"coordinates", QJsonObject{{"column", 0}, {"row", 0}}}};
    m_session.host().send(
        {{"event", "willAppear"}, {"action", kAction}, {"context", kContext}, {"device", "D"}, {"payload", payload}});
    m_session.host().send(
        {{"event", "keyUp"}, {"action", kAction}, {"context", kContext}, {"device", "D"}, {"payload", payload}});
}

void TestRealAppsX11::selectionIsReadWithoutTheClipboard_data()
{
    addApplications(true);
}

// A triple click selects the first line, as a user would; no copy is made, so the clipboard never
// changes hands, and the job in the terminal runs on.
void TestRealAppsX11::selectionIsReadWithoutTheClipboard()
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

void TestRealAppsX11::clearedSelectionIsNotSentAgain_data()
{
    addApplications(false);
}

// A click away clears the selection; what PRIMARY may still hold is not the selection any more.
void TestRealAppsX11::clearedSelectionIsNotSentAgain()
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

void TestRealAppsX11::passwordStaysOutOfTheClipboardHistory_data()
{
    QTest::addColumn<QString>("program");
    // xdotool's input that selects the first line, and whether it is made again before each press.
    QTest::addColumn<QStringList>("select");
    QTest::addColumn<QPoint>("firstLine");

    // GTK puts a selection on PRIMARY as it is made: no chord, the clipboard never touched.
    QTest::newRow("Mousepad, selected with the mouse") << "mousepad" << QStringList() << QPoint(40, 61);
    // Qt does not put a selection made with the keyboard on PRIMARY: each press copies with the
    // chord and gives the clipboard back.
    QTest::newRow("FeatherPad, selected with the keyboard")
        << "featherpad" << QStringList{"ctrl+Home", "shift+End"} << QPoint();
}

// KeePassXC's password on the clipboard, marked for clipboard managers, while CopyQ watches.
void TestRealAppsX11::passwordStaysOutOfTheClipboardHistory()
{
    QFETCH(QString, program);
    QFETCH(QStringList, select);
    QFETCH(QPoint, firstLine);
    for (const char *needed : {"keepassxc", "keepassxc-cli", "copyq"}) {
        if (QStandardPaths::findExecutable(QLatin1String(needed)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (tools/install-deps.sh)").arg(needed)));
    }
    QTemporaryDir home;
    const QString database = home.filePath("passwords.kdbx");
    QVERIFY(run("keepassxc-cli", {"db-create", "-p", database}, kDatabasePassword + "\n" + kDatabasePassword + "\n"));
    QVERIFY(run("keepassxc-cli", {"add", "-p", "-u", "alice", database, "Mail"},
        kDatabasePassword + "\n" + kPassword.toUtf8() + "\n" + kPassword.toUtf8() + "\n"));
    CopyQ copyq(home.filePath("copyq"));
    QVERIFY(copyq.start());

    DesktopApp keepassxc("keepassxc", {"--pw-stdin", database}, m_sessionBus);
    // Its own clearing of the clipboard after 10 s would end the test early.
    QDir().mkpath(keepassxc.home() + "/.config/keepassxc");
    QFile settings(keepassxc.home() + "/.config/keepassxc/keepassxc.ini");
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("[General]\nConfigVersion=2\n[Security]\nClearClipboardTimeout=600\n[GUI]\nShowTrayIcon=false\n");
    settings.close();
    qInfo("starting KeePassXC, its password to go on the clipboard");
    QVERIFY(keepassxc.start("keepassxc", kDatabasePassword + "\n"));
    QTest::qWait(1500);
    QVERIFY(keepassxc.focus());
    QVERIFY(keepassxc.click(340, 106));
    QVERIFY(keepassxc.keys({"ctrl+c"}));
    QVERIFY(QTest::qWaitFor(clipboardHoldsThePassword, 5000));
    QTest::qWait(500);
    QVERIFY2(!copyq.history().contains(kPassword), "CopyQ keeps marked content out of its history itself");

    QVERIFY(m_session.startPlugin());
    DesktopApp editor(program, {m_files.filePath("note.txt")}, m_sessionBus);
    QVERIFY(editor.start(program));
    QTest::qWait(1000);
    QVERIFY(editor.focus());
    if (select.isEmpty())
        QVERIFY(editor.click(firstLine.x(), firstLine.y(), 3));
    QSignalSpy requests(&m_session.service(), &LocalAssistantService::requestReceived);
    for (int i = 0; i < kPresses; ++i) {
        qInfo("press %d of %d over %s: waiting for its request", i + 1, kPresses, qPrintable(program));
        QVERIFY(editor.focus());
        if (!select.isEmpty())
            QVERIFY(editor.keys(select));
        QTest::qWait(200);
        press();
        QVERIFY2(QTest::qWaitFor([&] { return requests.size() == i + 1; }, 20000),
            qPrintable(m_session.hostLog().join('\n')));
        QCOMPARE(m_session.service().lastRequest().prompt().trimmed(), kPrompt + "\n\n" + kFirstLine);
        // The watch for a late copy ends a second after the chord.
        QTest::qWait(1500);
        QVERIFY2(!copyq.history().contains(kPassword), qPrintable(QStringLiteral("press %1").arg(i + 1)));
    }
    QVERIFY(clipboardHoldsThePassword());
    QVERIFY(m_session.endSession());
}

QTEST_MAIN(TestRealAppsX11)
#include "tst_realapps_x11.moc"

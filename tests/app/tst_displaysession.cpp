// SPDX-License-Identifier: MIT
// The real binary on the displays a Linux desktop offers: an X server (the test's, under
// xvfb-run) and a Wayland compositor (a headless weston the test starts), alone or together.
#include "PluginProcess.h"
#include "TestHost.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Starts the plugin under different display settings and checks which Qt platform it runs on and
// whether it logs that keys cannot be sent. One weston, started before the first row and stopped
// after the last, serves all rows. Each row prepares the plugin's environment, waits for it to
// register with a test host, inspects the running process, then closes the connection and reads
// the log after exit. This text has to match the plugin's log line word for word, because its
// occurrences are counted.
const QString kNoKeysLine = QStringLiteral("Wayland without an X display: keys cannot be sent to other applications");
const QString kWaylandSocket = QStringLiteral("wayland-quillvane-test");

// Which Qt platform plugin the process has loaded.
QString loadedPlatform(qint64 pid)
{
    // The kernel lists the libraries a process has mapped here, which shows the platform plugin
    // really loaded rather than the one asked for. It works while the process runs; if the file
    // cannot be opened the result is empty and matches no row.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = maps.readAll();
    if (text.contains("libqxcb.so"))
        return QStringLiteral("xcb");
    if (text.contains("libqwayland-generic.so"))
        return QStringLiteral("wayland");
    return QStringLiteral("other");
}

} // namespace

class TestDisplaySession final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void platformAndLog_data();
    void platformAndLog();

private:
    // Holds weston's socket. Declared before m_weston, it is destroyed after it, so the folder
    // outlives the process using it.
    QTemporaryDir m_runtime;
    QProcess m_weston;
};

void TestDisplaySession::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X server (DISPLAY)");
    QVERIFY(m_runtime.isValid());
    // The XDG base directory specification wants the runtime directory accessible to its owner
    // alone.
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", m_runtime.path());
    m_weston.setProcessEnvironment(environment);
    m_weston.setProcessChannelMode(QProcess::MergedChannels);
    m_weston.start(QStringLiteral(QUILLVANE_WESTON),
        {"--backend=headless-backend.so", "--socket=" + kWaylandSocket, "--idle-time=0"});
    QVERIFY(m_weston.waitForStarted());
    // A started process is not yet a listening one. The socket file appears once weston has set
    // itself up, and a plugin started earlier could find no compositor.
    QVERIFY2(QTest::qWaitFor([this] { return QFile::exists(m_runtime.filePath(kWaylandSocket)); }, 10000),
        m_weston.readAll().constData());
}

void TestDisplaySession::cleanupTestCase()
{
    m_weston.terminate();
    m_weston.waitForFinished(5000);
}

void TestDisplaySession::platformAndLog_data()
{
    // An empty qpaPlatform leaves QT_QPA_PLATFORM unset, so the choice is the plugin's own.
    QTest::addColumn<QString>("qpaPlatform");
    QTest::addColumn<bool>("xDisplay");
    QTest::addColumn<bool>("waylandDisplay");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<int>("noKeysLines");

    QTest::newRow("Wayland session without an X display (OpenDeck's Flatpak)")
        << QString() << false << true << "wayland" << 1;
    QTest::newRow("Wayland session with XWayland (native OpenDeck)") << QString() << true << true << "xcb" << 0;
    // DISPLAY is set in this row, yet the line is expected: it depends on the platform the plugin
    // runs on, not on the variable.
    QTest::newRow("Wayland chosen over XWayland") << "wayland" << true << true << "wayland" << 1;
    QTest::newRow("X11 session") << QString() << true << false << "xcb" << 0;
}

// Where an X display is offered the plugin runs on it, so that the copy and paste chords reach
// X applications; without one its log says once that no keys can be sent.
void TestDisplaySession::platformAndLog()
{
    QFETCH(QString, qpaPlatform);
    QFETCH(bool, xDisplay);
    QFETCH(bool, waylandDisplay);
    QFETCH(QString, platform);
    QFETCH(int, noKeysLines);

    TestHost host;
    QVERIFY(host.listen());
    PluginProcess plugin;
    QProcessEnvironment &environment = plugin.environment();
    // A value inherited from the test run would decide the platform in rows that mean to leave it
    // open.
    environment.remove("QT_QPA_PLATFORM");
    if (!qpaPlatform.isEmpty())
        environment.insert("QT_QPA_PLATFORM", qpaPlatform);
    if (!xDisplay)
        environment.remove("DISPLAY");
    // WAYLAND_DISPLAY holds a bare socket name, which Wayland clients look up in this directory.
    environment.insert("XDG_RUNTIME_DIR", m_runtime.path());
    environment.insert("XDG_SESSION_TYPE", waylandDisplay ? "wayland" : "x11");
    environment.insert("XDG_CURRENT_DESKTOP", "KDE");
    if (waylandDisplay)
        environment.insert("WAYLAND_DISPLAY", kWaylandSocket);
    else
        environment.remove("WAYLAND_DISPLAY");
    plugin.start(PluginProcess::hostArguments(host.port()));
    // Registration shows that the plugin is up, so its platform library is mapped by the time it
    // is looked for.
    QVERIFY(!host.waitForEvent("registerPlugin").isEmpty());

    QCOMPARE(loadedPlatform(plugin.process().processId()), platform);
    // Losing the host ends the plugin. The log is counted after the exit, so a line repeated late
    // would be noticed.
    host.closeClient();
    QVERIFY(plugin.waitForExit());
    QCOMPARE(plugin.exitCode(), 0);
    QCOMPARE(plugin.logText().count(kNoKeysLine), noKeysLines);
}

QTEST_GUILESS_MAIN(TestDisplaySession)
#include "tst_displaysession.moc"

// SPDX-License-Identifier: MIT
#include "PluginProcess.h"
#include "TestHost.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kUnableLine = QStringLiteral("] Info: Quillvane plugin unable to connect to Stream Deck websocket!\n");
const QString kDisconnectLine = QStringLiteral("] Info: Disconnected from Stream Deck, shutting down plugin\n");

// Debian's own /etc/hosts: "localhost" is also ::1, which resolves first.
const QByteArray kDebianHosts = "127.0.0.1\tlocalhost\n"
                                "127.0.1.1\tdebian\n"
                                "\n"
                                "# The following lines are desirable for IPv6 capable hosts\n"
                                "::1     localhost ip6-localhost ip6-loopback\n"
                                "ff02::1 ip6-allnodes\n"
                                "ff02::2 ip6-allrouters\n";

// Runs a command in a mount namespace of its own, with hostsFile over /etc/hosts there only.
QStringList withHostsFile(const QString &hostsFile)
{
    return {QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
        QStringLiteral(R"(mount --bind "$0" /etc/hosts && exec "$@")"), hostsFile};
}

} // namespace

// The real binary, started as the host starts it.
class TestStartup final : public QObject
{
    Q_OBJECT

private slots:
    void rejectedCommandLines_data();
    void rejectedCommandLines();
    void helpPrintsTheOptions();
    void optionForms_data();
    void optionForms();
    void runsAppendToOneLogFile();
    void unreachableHostEndsTheProcess_data();
    void unreachableHostEndsTheProcess();
    void onlyTheHostGetsThePlugin();
};

void TestStartup::rejectedCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("logsUnableLine");

    const QStringList rest{"-pluginUUID", "U", "-registerEvent", "registerPlugin", "-info", "{}"};
    QTest::newRow("port abc") << (QStringList{"-port", "abc"} + rest) << true;
    QTest::newRow("port beyond 32 bits") << (QStringList{"-port", "99999999999"} + rest) << true;
    QTest::newRow("port negative") << (QStringList{"-port", "-5"} + rest) << true;
    QTest::newRow("no arguments") << QStringList() << true;
    QTest::newRow("empty info") << QStringList{"-port", "28196", "-pluginUUID", "U", "-registerEvent", "r", "-info", ""}
                                << true;
    QTest::newRow("unknown option") << QStringList{"-bogus"} << false;
    QTest::newRow("missing value") << QStringList{"-port"} << false;
}

void TestStartup::rejectedCommandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, logsUnableLine);

    PluginProcess plugin;
    QCOMPARE(plugin.run(arguments), 1);
    const QString log = plugin.logText();
    QCOMPARE(log.contains(kUnableLine), logsUnableLine);
    // A command line the parser refuses is reported before anything is logged.
    QCOMPARE(log.contains("Quillvane plugin run with: "), logsUnableLine);
}

void TestStartup::helpPrintsTheOptions()
{
    // Qt adds "-?" on Windows only.
    for (const QString &option : {QStringLiteral("-h"), QStringLiteral("-help"), QStringLiteral("--help")}) {
        PluginProcess plugin;
        QCOMPARE(plugin.run({option}), 0);
        const QString help = QString::fromUtf8(plugin.process().readAllStandardOutput());
        for (const char *expected : {"--port <port>", "--pluginUUID <pluginUUID>", "--registerEvent <registerEvent>",
                 "--info <info>", "--help-all"})
            QVERIFY2(help.contains(expected), qPrintable(help));
        QVERIFY(!plugin.logText().contains("run with"));
    }
}

void TestStartup::optionForms_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("-port N") << "single";
    QTest::newRow("--port N") << "double";
    QTest::newRow("--port=N") << "equals";
}

void TestStartup::optionForms()
{
    QFETCH(QString, form);
    TestHost host;
    QVERIFY(host.listen());
    const QString port = QString::number(host.port());
    QStringList arguments = PluginProcess::hostArguments(host.port(), "ABCD.sdPlugin");
    if (form == "double")
        arguments.replace(0, "--port");
    else if (form == "equals")
        arguments = QStringList{"--port=" + port} + arguments.mid(2);

    PluginProcess plugin;
    plugin.start(arguments);
    QVERIFY(host.waitForFrames(2));
    QCOMPARE(host.frames().at(0), (QJsonObject{{"event", "registerPlugin"}, {"uuid", "ABCD.sdPlugin"}}));
    QCOMPARE(host.frames().at(1), (QJsonObject{{"event", "getGlobalSettings"}, {"context", "ABCD.sdPlugin"}}));

    host.closeClient();
    QVERIFY(plugin.waitForExit());
    QCOMPARE(plugin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(plugin.exitCode(), 0);

    // The name changes after start-up; the log keeps the folder it started with.
    const QString log = plugin.logText();
    const QRegularExpression runWith(R"(^\[[^\]]+\] Info: Quillvane plugin run with:  QList\(".+quillvane", )"
        + QRegularExpression::escape("\"" + arguments.first() + "\""));
    QVERIFY2(runWith.match(log).hasMatch(), qPrintable(log));
    QVERIFY2(log.endsWith(kDisconnectLine), qPrintable(log));
}

void TestStartup::runsAppendToOneLogFile()
{
    PluginProcess plugin;
    QCOMPARE(plugin.run({"-port", "0"}), 1);
    QCOMPARE(plugin.run({"-port", "abc"}), 1);
    QCOMPARE(plugin.logText().count(kUnableLine), 2);
}

void TestStartup::unreachableHostEndsTheProcess_data()
{
    QTest::addColumn<QString>("port");

    // A port that surely has no listener: take one, then free it.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 freePort = probe.serverPort();
    probe.close();
    QTest::newRow("nothing listening") << QString::number(freePort);
    QTest::newRow("port beyond TCP's range") << "70000";
}

void TestStartup::unreachableHostEndsTheProcess()
{
    QFETCH(QString, port);
    QStringList arguments = PluginProcess::hostArguments(1);
    arguments.replace(1, port);

    PluginProcess plugin;
    QCOMPARE(plugin.run(arguments), 0);
    QVERIFY(plugin.logText().endsWith(kDisconnectLine));
}

// Hosts listen on 127.0.0.1 alone. With Debian's hosts file, a plugin dialling "localhost" tries
// ::1 first, and whatever listens there on the host's port, of any user, gets the plugin instead.
void TestStartup::onlyTheHostGetsThePlugin()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString hostsFile = dir.filePath(QStringLiteral("hosts"));
    QFile hosts(hostsFile);
    QVERIFY(hosts.open(QIODevice::WriteOnly) && hosts.write(kDebianHosts) == kDebianHosts.size());
    hosts.close();

    QProcess probe;
    QStringList probeCommand = withHostsFile(hostsFile) + QStringList{"getent", "ahosts", "localhost"};
    probe.start(probeCommand.takeFirst(), probeCommand);
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        const QString why = probe.error() == QProcess::FailedToStart
            ? probe.errorString()
            : QString::fromUtf8(probe.readAllStandardError()).trimmed();
        QSKIP(qPrintable("A private mount namespace with its own /etc/hosts (unshare -m, mount --bind) is not "
                         "permitted here; it needs root: "
            + why));
    }
    const QString resolved = QString::fromUtf8(probe.readAllStandardOutput());
    if (!resolved.startsWith(QStringLiteral("::1 ")))
        QSKIP(qPrintable("localhost does not resolve to ::1 first here, even with Debian's hosts file: " + resolved));

    TestHost host;
    QVERIFY(host.listen());
    TestHost impostor;
    if (!impostor.listen(QHostAddress::LocalHostIPv6, host.port()))
        QSKIP("No IPv6 loopback here: nothing can listen on [::1] beside the host");

    PluginProcess plugin;
    plugin.start(PluginProcess::hostArguments(host.port()), withHostsFile(hostsFile));
    QVERIFY(QTest::qWaitFor([&] { return host.frames().size() >= 2 || impostor.isClientConnected(); }, 10000));
    QVERIFY2(!impostor.isClientConnected(), "The plugin connected to the impostor on [::1]");
    QCOMPARE(host.frames().at(0), (QJsonObject{{"event", "registerPlugin"}, {"uuid", "io.quillvane.plugin"}}));
    QVERIFY(!impostor.waitForClient(500));
    QVERIFY(impostor.frames().isEmpty());

    host.closeClient();
    QVERIFY(plugin.waitForExit());
    QCOMPARE(plugin.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"

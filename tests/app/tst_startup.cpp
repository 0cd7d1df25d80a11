// SPDX-License-Identifier: MIT
#include "PluginProcess.h"
#include "TestHost.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

namespace {

const QString kUnableLine = QStringLiteral("] Info: Quillvane plugin unable to connect to Stream Deck websocket!\n");
const QString kDisconnectLine = QStringLiteral("] Info: Disconnected from Stream Deck, shutting down plugin\n");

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

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"

// SPDX-License-Identifier: MIT
#include "app/LogMessageHandler.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kTimestamp = QStringLiteral(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] )");

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestLogFile final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void entry_data();
    void entry();
    void appendsAndNeverTruncates();
    void qtWarningsReachTheFile();
    void missingFolderLosesEntriesQuietly();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString logPath() const { return m_dir->path() + QStringLiteral("/quillvane.log"); }
};

void TestLogFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    setLogFolder(m_dir->path());
}

void TestLogFile::entry_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");

    QTest::newRow("debug is dropped") << int(QtDebugMsg) << "trace" << QString();
    QTest::newRow("info") << int(QtInfoMsg) << "word"
                          << "Info: word\n";
    QTest::newRow("warning") << int(QtWarningMsg) << "careful"
                             << "Warning: careful\n";
    QTest::newRow("critical") << int(QtCriticalMsg) << "broken"
                              << "Critical: broken\n";
    QTest::newRow("placeholders stay literal") << int(QtInfoMsg) << "a %1 b %2"
                                               << "Info: a %1 b %2\n";
    QTest::newRow("line breaks kept") << int(QtInfoMsg) << "one\ntwo"
                                      << "Info: one\ntwo\n";
    QTest::newRow("non-ASCII in UTF-8") << int(QtInfoMsg) << "Grüße ✨"
                                        << "Info: Grüße ✨\n";
}

void TestLogFile::entry()
{
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(QString, expected);

    logMessageHandler(QtMsgType(type), QMessageLogContext(), message);

    if (expected.isEmpty()) {
        QVERIFY(!QFile::exists(logPath()));
        return;
    }
    const QRegularExpression line('^' + kTimestamp + QRegularExpression::escape(expected) + '$');
    QVERIFY2(line.match(readAll(logPath())).hasMatch(), qPrintable(readAll(logPath())));
}

void TestLogFile::appendsAndNeverTruncates()
{
    {
        QFile file(logPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("earlier run\n");
    }
    logMessageHandler(QtInfoMsg, QMessageLogContext(), "first");
    logMessageHandler(QtInfoMsg, QMessageLogContext(), "second");

    const QStringList lines = readAll(logPath()).split('\n');
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), QString("earlier run"));
    QVERIFY(lines.at(1).endsWith("] Info: first"));
    QVERIFY(lines.at(2).endsWith("] Info: second"));
    QCOMPARE(lines.at(3), QString());
}

void TestLogFile::qtWarningsReachTheFile()
{
    const QtMessageHandler previous = qInstallMessageHandler(logMessageHandler);
    qWarning("socket %s", "lost");
    qDebug("not kept");
    qInstallMessageHandler(previous);

    const QRegularExpression line('^' + kTimestamp + QStringLiteral("Warning: socket lost\n$"));
    QVERIFY2(line.match(readAll(logPath())).hasMatch(), qPrintable(readAll(logPath())));
}

void TestLogFile::missingFolderLosesEntriesQuietly()
{
    const QString missing = m_dir->path() + QStringLiteral("/not/there");
    setLogFolder(missing);
    logMessageHandler(QtInfoMsg, QMessageLogContext(), "lost");
    QVERIFY(!QFile::exists(missing + QStringLiteral("/quillvane.log")));
}

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"

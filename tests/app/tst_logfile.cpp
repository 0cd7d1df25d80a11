// SPDX-License-Identifier: MIT
#include "app/LogMessageHandler.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Checks the message handler that writes Qt's log messages to quillvane.log: the form of an entry,
// appending, a folder that does not exist, and moving a full file aside. Folder and size limit are
// set through free functions and outlast a test, so init() sets both again before every row. Most
// tests call the handler directly; one installs it to cover the way through qWarning(). This
// pattern covers the time stamp and the blank after it.
const QString kTimestamp = QStringLiteral(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] )");

// A missing file and an empty one both read as an empty string, so tests for absence ask
// QFile::exists() instead.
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
    void fullFileMovesAsideWhole_data();
    void fullFileMovesAsideWhole();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString logPath() const { return m_dir->path() + QStringLiteral("/quillvane.log"); }
};

void TestLogFile::init()
{
    // The previous temporary folder is deleted here along with its log, so no row sees entries of
    // another.
    m_dir = std::make_unique<QTemporaryDir>();
    setLogFolder(m_dir->path());
    // One MiB is far more than these tests write, so no file is moved aside unless a test lowers
    // the limit.
    setLogSizeLimit(1024 * 1024);
}

void TestLogFile::entry_data()
{
    // The message type travels as an int and is cast back in entry().
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");

    // An empty expectation means that no file may appear at all, not that an empty one is written.
    QTest::newRow("debug is dropped") << int(QtDebugMsg) << "trace" << QString();
    QTest::newRow("info") << int(QtInfoMsg) << "word"
                          << "Info: word\n";
    QTest::newRow("warning") << int(QtWarningMsg) << "careful"
                             << "Warning: careful\n";
    QTest::newRow("critical") << int(QtCriticalMsg) << "broken"
                              << "Critical: broken\n";
    // A message put into a template before a further QString::arg() call would have its own %1
    // replaced.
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
    // The expected text is escaped to be matched literally. "^" stands for the start of the file,
    // so nothing may precede the entry.
    const QRegularExpression line('^' + kTimestamp + QRegularExpression::escape(expected) + '$');
    QVERIFY2(line.match(readAll(logPath())).hasMatch(), qPrintable(readAll(logPath())));
}

void TestLogFile::appendsAndNeverTruncates()
{
    {
        // The inner scope closes the file, which writes the line to disk before the handler
        // appends to it.
        QFile file(logPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("earlier run\n");
    }
    logMessageHandler(QtInfoMsg, QMessageLogContext(), "first");
    logMessageHandler(QtInfoMsg, QMessageLogContext(), "second");

    const QStringList lines = readAll(logPath()).split('\n');
    // Three entries and the empty string after the last line break.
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
    // Restored before the checks: a failing QVERIFY2 returns at once and would leave the handler
    // installed for later tests.
    qInstallMessageHandler(previous);

    const QRegularExpression line('^' + kTimestamp + QStringLiteral("Warning: socket lost\n$"));
    QVERIFY2(line.match(readAll(logPath())).hasMatch(), qPrintable(readAll(logPath())));
}

void TestLogFile::missingFolderLosesEntriesQuietly()
{
    const QString missing = m_dir->path() + QStringLiteral("/not/there");
    setLogFolder(missing);
    logMessageHandler(QtInfoMsg, QMessageLogContext(), "lost");
    // The handler does not create the folder; the entry is dropped and the caller notices nothing.
    QVERIFY(!QFile::exists(missing + QStringLiteral("/quillvane.log")));
}

void TestLogFile::fullFileMovesAsideWhole_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("entries");
    // An entry is about 40 bytes: several per file, and many rotations.
    QTest::newRow("several entries per file") << 300 << 200;
    // Every entry alone passes the limit: each one starts a file of its own, whole.
    QTest::newRow("entry larger than the limit") << 20 << 10;
}

// The newest entries are in quillvane.log, the ones just before them in quillvane.log.1, with
// nothing missing where one file ends and the other begins and no entry cut in two.
void TestLogFile::fullFileMovesAsideWhole()
{
    QFETCH(int, limit);
    QFETCH(int, entries);
    setLogSizeLimit(limit);
    // The number is padded to four digits, so all entries have the same length: 22 bytes of time
    // stamp, 6 of "Info: ", 13 of text, where "ü" takes two, and the line break make 42. At a
    // limit of 300, at most seven fit in a file.
    for (int i = 0; i < entries; ++i)
        logMessageHandler(
            QtInfoMsg, QMessageLogContext(), QStringLiteral("entry %1 ü").arg(i, 4, 10, QLatin1Char('0')));

    const QString older = readAll(logPath() + QStringLiteral(".1"));
    const QString newer = readAll(logPath());
    QVERIFY(!older.isEmpty());
    QVERIFY(!newer.isEmpty());
    // One older file is kept; entries before it are gone.
    QVERIFY(!QFile::exists(logPath() + QStringLiteral(".2")));
    for (const QString &file : {older, newer}) {
        // A file with a single entry may exceed the limit, since an entry is never split. With
        // more than one, the size in UTF-8 bytes has to stay within it.
        if (file.count(QLatin1Char('\n')) > 1)
            QVERIFY2(file.toUtf8().size() <= limit, qPrintable(file));
    }

    const QRegularExpression entry('^' + kTimestamp + QStringLiteral(R"(Info: entry (\d{4}) ü$)"));
    // Read older file first, the two must form one unbroken run.
    QStringList lines = (older + newer).split(QLatin1Char('\n'));
    QCOMPARE(lines.takeLast(), QString());
    // The surviving lines have to be the last ones written. With 10 entries at a limit of 20, each
    // file holds one, so two lines remain and counting starts at 8: entries 0008 and 0009.
    int expected = entries - int(lines.size());
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = entry.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        QCOMPARE(match.captured(1).toInt(), expected++);
    }
    QCOMPARE(expected, entries);
}

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"

// SPDX-License-Identifier: MIT
#include "SelectionClientProcess.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QTest>

namespace {

constexpr int kAnswerTimeoutMs = 20000;

} // namespace

SelectionClientProcess::~SelectionClientProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.write("quit\n");
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

bool SelectionClientProcess::start(const QString &title)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(SELECTION_CLIENT), title.isEmpty() ? QStringList() : QStringList{title});
    return m_process.waitForStarted() && readAnswer() == QByteArrayList{"READY"};
}

bool SelectionClientProcess::select(const QString &text)
{
    return request({"select", text.toUtf8()}) == QByteArrayList{"OK"};
}

bool SelectionClientProcess::select(const QString &text, int from, int length)
{
    return request({"select", text.toUtf8(), QByteArray::number(from), QByteArray::number(length)})
        == QByteArrayList{"OK"};
}

bool SelectionClientProcess::reselect(int from, int length)
{
    return request({"reselect", QByteArray::number(from), QByteArray::number(length)}) == QByteArrayList{"OK"};
}

QString SelectionClientProcess::text()
{
    const QByteArrayList answer = request({"text"});
    return answer.value(0) == "TEXT" ? QString::fromUtf8(answer.value(1)) : QStringLiteral("<no answer>");
}

bool SelectionClientProcess::showUnselected(const QString &text)
{
    return request({"unselected", text.toUtf8()}) == QByteArrayList{"OK"};
}

QByteArrayList SelectionClientProcess::offerWords(const QMap<QString, QByteArray> &formats)
{
    QByteArrayList words{"offer"};
    for (auto it = formats.cbegin(); it != formats.cend(); ++it)
        words << it.key().toUtf8() << it.value();
    return words;
}

bool SelectionClientProcess::offer(const QMap<QString, QByteArray> &formats)
{
    return request(offerWords(formats)) == QByteArrayList{"OK"};
}

// Offering reads nothing this process holds, so its events may wait.
bool SelectionClientProcess::offerUnheard(const QMap<QString, QByteArray> &formats)
{
    QByteArrayList encoded;
    for (const QByteArray &word : offerWords(formats))
        encoded << word.toPercentEncoding();
    m_process.write(encoded.join(' ') + '\n');
    return m_process.waitForBytesWritten(kAnswerTimeoutMs) && readAnswerBlocking() == QByteArrayList{"OK"};
}

bool SelectionClientProcess::offerFiles(const QMap<QString, QString> &formatFiles)
{
    QByteArrayList words{"offer-files"};
    for (auto it = formatFiles.cbegin(); it != formatFiles.cend(); ++it)
        words << it.key().toUtf8() << it.value().toUtf8();
    return request(words) == QByteArrayList{"OK"};
}

bool SelectionClientProcess::offerGenerated(const QList<Generated> &formats)
{
    QByteArrayList words{"offer-generated"};
    for (const Generated &format : formats)
        words << format.format.toUtf8() << QByteArray::number(format.bytes) << QByteArray::number(format.seed);
    return request(words) == QByteArrayList{"OK"};
}

bool SelectionClientProcess::ownsClipboard()
{
    return request({"owns"}) == QByteArrayList{"OWNS", "1"};
}

int SelectionClientProcess::fetchCount(const QString &format)
{
    const QByteArrayList answer = request({"requests", format.toUtf8()});
    bool valid = false;
    const int count = answer.value(1).toInt(&valid);
    return answer.value(0) == "REQUESTS" && valid ? count : -1;
}

bool SelectionClientProcess::setCopyDelay(int ms)
{
    return request({"copy-delay", QByteArray::number(ms)}) == QByteArrayList{"OK"};
}

bool SelectionClientProcess::setPasteDelay(int ms)
{
    return request({"paste-delay", QByteArray::number(ms)}) == QByteArrayList{"OK"};
}

bool SelectionClientProcess::copyAs(const QMap<QString, QByteArray> &formats)
{
    QByteArrayList words{"copy-as"};
    for (auto it = formats.cbegin(); it != formats.cend(); ++it)
        words << it.key().toUtf8() << it.value();
    return request(words) == QByteArrayList{"OK"};
}

bool SelectionClientProcess::later(int ms, const QByteArrayList &command)
{
    return request(QByteArrayList{"later", QByteArray::number(ms)} + command) == QByteArrayList{"OK"};
}

int SelectionClientProcess::copyCount()
{
    const QByteArrayList answer = request({"copies"});
    bool valid = false;
    const int count = answer.value(1).toInt(&valid);
    return answer.value(0) == "COPIES" && valid ? count : -1;
}

int SelectionClientProcess::chordCount()
{
    const QByteArrayList answer = request({"chords"});
    bool valid = false;
    const int count = answer.value(1).toInt(&valid);
    return answer.value(0) == "CHORDS" && valid ? count : -1;
}

bool SelectionClientProcess::clearClipboard()
{
    return request({"clear"}) == QByteArrayList{"OK"};
}

QStringList SelectionClientProcess::clipboardFormats()
{
    QByteArrayList answer = request({"formats"});
    QStringList formats;
    if (answer.value(0) != "FORMATS")
        return {QStringLiteral("<no answer>")};
    for (qsizetype i = 1; i < answer.size(); ++i)
        formats << QString::fromUtf8(answer.at(i));
    return formats;
}

QByteArray SelectionClientProcess::clipboardData(const QString &format)
{
    const QByteArrayList answer = request({"read", format.toUtf8()});
    return answer.value(0) == "DATA" ? answer.value(1) : QByteArray("<no answer>");
}

QByteArray SelectionClientProcess::clipboardDigest(const QString &format)
{
    const QByteArrayList answer = request({"digest", format.toUtf8()});
    return answer.value(0) == "DIGEST" ? answer.value(1) + ' ' + answer.value(2) : QByteArray("<no answer>");
}

QByteArrayList SelectionClientProcess::request(const QByteArrayList &words)
{
    QByteArrayList encoded;
    for (const QByteArray &word : words)
        encoded << word.toPercentEncoding();
    m_process.write(encoded.join(' ') + '\n');
    return readAnswer();
}

QByteArrayList SelectionClientProcess::readAnswer()
{
    // The event loop runs meanwhile: the client may be reading a clipboard this process owns.
    if (!QTest::qWaitFor(
            [this] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; }, kAnswerTimeoutMs))
        return {};
    return decode(m_process.readLine());
}

QByteArrayList SelectionClientProcess::readAnswerBlocking()
{
    QElapsedTimer waited;
    waited.start();
    while (!m_process.canReadLine()) {
        const qint64 left = kAnswerTimeoutMs - waited.elapsed();
        if (left <= 0 || !m_process.waitForReadyRead(int(left)))
            return {};
    }
    return decode(m_process.readLine());
}

QByteArrayList SelectionClientProcess::decode(const QByteArray &line)
{
    QByteArrayList words = line.trimmed().split(' ');
    for (QByteArray &word : words)
        word = QByteArray::fromPercentEncoding(word);
    return words;
}

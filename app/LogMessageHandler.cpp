// SPDX-License-Identifier: MIT
#include "app/LogMessageHandler.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace {

// Written once before the handler is installed and only read afterwards, so reading it
// needs no lock. Fixing the path here matters: the application
// name changes after start-up, and with it the folder Qt would name.
QString &logFilePath()
{
    static QString path;
    return path;
}

std::atomic<qint64> &sizeLimit()
{
    static std::atomic<qint64> limit{1024 * 1024};
    return limit;
}

// Qt's own threads may log too; a rotation must not interleave with another thread's append.
QMutex &fileMutex()
{
    static QMutex mutex;
    return mutex;
}

// The plugin runs for months: the file is moved aside whole, so no entry is ever split
// between the two files and the newest entries always sit in the file the README names.
void rotateIfFull(const QString &path, qint64 incoming)
{
    const qint64 size = QFileInfo(path).size();
    if (size == 0 || size + incoming <= sizeLimit())
        return;
    const QString previous = path + QStringLiteral(".1");
    QFile::remove(previous);
    QFile::rename(path, previous);
}

QString levelPattern(QtMsgType type)
{
    switch (type) {
    case QtInfoMsg:
        return QStringLiteral("Info: %1");
    case QtWarningMsg:
        return QStringLiteral("Warning: %1");
    case QtCriticalMsg:
        return QStringLiteral("Critical: %1");
    case QtFatalMsg:
        return QStringLiteral("Fatal: %1");
    case QtDebugMsg:
        break;
    }
    return {};
}

} // namespace

void setLogFolder(const QString &folder)
{
    logFilePath() = QDir::toNativeSeparators(folder + QStringLiteral("/quillvane.log"));
}

void setLogSizeLimit(qint64 bytes)
{
    sizeLimit() = bytes;
}

void logMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    const QString timestamp = QDateTime::currentDateTime().toString(QStringLiteral("[yyyy-MM-dd HH:mm:ss]"));
    const QString pattern = levelPattern(type);
    if (pattern.isEmpty())
        return;

    const QByteArray entry = (timestamp + QLatin1Char(' ') + pattern.arg(message) + QLatin1Char('\n')).toUtf8();
    const QMutexLocker lock(&fileMutex());
    rotateIfFull(logFilePath(), entry.size());
    QFile file(logFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(entry);
}

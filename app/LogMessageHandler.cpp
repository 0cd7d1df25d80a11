// SPDX-License-Identifier: MIT
#include "app/LogMessageHandler.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>

namespace {

// Written once before the handler is installed and only read afterwards, so the handler
// may run on Qt's own threads without a lock. Fixing the path here matters: the application
// name changes after start-up, and with it the folder Qt would name.
QString &logFilePath()
{
    static QString path;
    return path;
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

void logMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    const QString timestamp = QDateTime::currentDateTime().toString(QStringLiteral("[yyyy-MM-dd HH:mm:ss]"));
    const QString pattern = levelPattern(type);
    if (pattern.isEmpty())
        return;

    QFile file(logFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QTextStream stream(&file);
    stream << timestamp << ' ' << pattern.arg(message) << Qt::endl;
}

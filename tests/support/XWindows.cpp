// SPDX-License-Identifier: MIT
#include "XWindows.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>

namespace {

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(5000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QStringList mappedWindowIds(const QString &title)
{
    const QString pattern = QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$');
    return run(QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

namespace XWindows {

int mappedWindowCount(const QString &title)
{
    return int(mappedWindowIds(title).size());
}

QRect mappedWindowGeometry(const QString &title)
{
    const QString id = mappedWindowIds(title).value(0);
    if (id.isEmpty())
        return {};
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    auto number = [&info](const char *label) {
        return QRegularExpression(QLatin1String(label) + QStringLiteral(R"(:\s+(-?\d+))"))
            .match(info)
            .captured(1)
            .toInt();
    };
    return {number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height")};
}

bool focus(const QString &title)
{
    const QString id = mappedWindowIds(title).value(0);
    if (id.isEmpty())
        return false;
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), id});
    return process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool saveScreenshot(const QRect &area, const QString &fileName)
{
    const QString path = QDir::current().filePath(fileName);
    if (!QGuiApplication::primaryScreen()->grabWindow(0).copy(area).save(path))
        return false;
    qInfo("window screenshot: %s", qPrintable(path));
    return true;
}

} // namespace XWindows

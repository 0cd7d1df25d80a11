// SPDX-License-Identifier: MIT
#include "DesktopApp.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

bool xdotool(const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return true;
}

} // namespace

DesktopApp::DesktopApp(const QString &program, const QStringList &arguments, const QString &sessionBus)
    : m_program(program)
    , m_arguments(arguments)
    , m_sessionBus(sessionBus)
{
}

DesktopApp::~DesktopApp()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    ::kill(-pid_t(m_process.processId()), SIGTERM);
    if (!m_process.waitForFinished(3000))
        ::kill(-pid_t(m_process.processId()), SIGKILL);
    m_process.waitForFinished(3000);
}

bool DesktopApp::start(const QString &windowClass, const QByteArray &input)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
    // Single-instance applications (KeePassXC) look for a running one in these folders.
    const QString runtime = m_home.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("TMPDIR"), runtime);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_sessionBus);
    environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // The application runs on the test's X server, whatever platform the test itself chose.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    m_process.setProcessEnvironment(environment);
    m_process.setChildProcessModifier([] { ::setsid(); });
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(m_program, m_arguments);
    if (!m_process.waitForStarted(10000))
        return false;
    m_process.write(input);
    m_process.closeWriteChannel();
    QString found;
    const bool shown = QTest::qWaitFor(
        [&] {
            return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
                               windowClass},
                       &found)
                && !found.isEmpty();
        },
        30000);
    m_window = found.split(QLatin1Char('\n')).constLast();
    return shown;
}

bool DesktopApp::focus() const
{
    return xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window});
}

bool DesktopApp::click(int x, int y, int count) const
{
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), m_window, QString::number(x),
        QString::number(y), QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(count),
        QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
}

bool DesktopApp::keys(const QStringList &keys) const
{
    return xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50")} + keys);
}

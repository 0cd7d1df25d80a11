// SPDX-License-Identifier: MIT
#include "PluginProcess.h"

#include <QFile>
#include <QTest>

PluginProcess::PluginProcess()
    : m_environment(QProcessEnvironment::systemEnvironment())
{
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dataHome.path());
    // A session bus that is not there: no test reaches the keychain of the session it runs in.
    // Tests of the keychain start a session of their own (SecretServiceSession).
    m_environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
        QStringLiteral("unix:path=") + m_dataHome.filePath(QStringLiteral("no-session-bus")));
    if (!m_environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
}

PluginProcess::~PluginProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString PluginProcess::binaryPath()
{
    return QStringLiteral(QUILLVANE_BINARY);
}

QString PluginProcess::defaultInfo()
{
    return QStringLiteral(R"({"application":{"font":"","language":"en","platform":"linux","platformVersion":"6.1",)"
                          R"("version":"6.6.0"},"devicePixelRatio":1,"devices":[{"id":"DEV1","name":"Stream Deck",)"
                          R"("size":{"columns":5,"rows":3},"type":0}],"plugin":{"uuid":"io.quillvane.plugin",)"
                          R"("version":"2.0.0.0"}})");
}

QStringList PluginProcess::hostArguments(quint16 port, const QString &pluginUUID)
{
    return {QStringLiteral("-port"), QString::number(port), QStringLiteral("-pluginUUID"), pluginUUID,
        QStringLiteral("-registerEvent"), QStringLiteral("registerPlugin"), QStringLiteral("-info"), defaultInfo()};
}

void PluginProcess::start(const QStringList &arguments, const QStringList &launcher)
{
    m_process.setProcessEnvironment(m_environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (launcher.isEmpty())
        m_process.start(binaryPath(), arguments);
    else
        m_process.start(launcher.first(), launcher.mid(1) + QStringList{binaryPath()} + arguments);
    m_process.waitForStarted(10000);
}

bool PluginProcess::waitForExit(int timeoutMs)
{
    return QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
}

int PluginProcess::run(const QStringList &arguments, int timeoutMs)
{
    start(arguments);
    if (!waitForExit(timeoutMs) || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

QString PluginProcess::logFilePath() const
{
    return m_dataHome.path() + QStringLiteral("/quillvane/quillvane.log");
}

QString PluginProcess::logText() const
{
    QFile file(logFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

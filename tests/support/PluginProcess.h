// SPDX-License-Identifier: MIT
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

// The real quillvane binary started as the Stream Deck application starts it, with its own
// data folder so the log file of each test is its own.
class PluginProcess final
{
public:
    PluginProcess();
    ~PluginProcess();

    static QString binaryPath();
    static QString defaultInfo();
    static QStringList hostArguments(quint16 port, const QString &pluginUUID = QStringLiteral("io.quillvane.plugin"));

    QProcessEnvironment &environment() { return m_environment; }
    // launcher: a command the binary runs under (program and arguments), followed by the binary
    // and its arguments.
    void start(const QStringList &arguments, const QStringList &launcher = {});
    // Runs to the end and returns the exit code (-1 when it crashed or did not end in time).
    int run(const QStringList &arguments, int timeoutMs = 20000);
    bool waitForExit(int timeoutMs = 20000);

    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    QProcess &process() { return m_process; }
    QString dataHome() const { return m_dataHome.path(); }
    QString logFilePath() const;
    QString logText() const;

private:
    QTemporaryDir m_dataHome;
    QProcessEnvironment m_environment;
    QProcess m_process;
};

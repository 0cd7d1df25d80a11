// SPDX-License-Identifier: MIT
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real desktop application from the system, on the X server of the test: its own home, the
// session bus it is given and a process group of its own, which goes whole when it stops (Chromium's
// helpers with it).
class DesktopApp final
{
public:
    DesktopApp(const QString &program, const QStringList &arguments, const QString &sessionBus);
    ~DesktopApp();
    DesktopApp(const DesktopApp &) = delete;
    DesktopApp &operator=(const DesktopApp &) = delete;

    // Starts it, hands it input on its standard input, and waits for its first mapped window of
    // windowClass; false when none comes.
    bool start(const QString &windowClass, const QByteArray &input = {});
    // The window found at start, as xdotool names it.
    QString window() const { return m_window; }
    // Gives window the keyboard focus.
    bool focus() const;
    // Clicks count times at x, y of window.
    bool click(int x, int y, int count = 1) const;
    // Types keys (xdotool's names: "ctrl+c", "shift+End") into the focused window.
    bool keys(const QStringList &keys) const;
    QString home() const { return m_home.path(); }

private:
    QString m_program;
    QStringList m_arguments;
    QString m_sessionBus;
    QTemporaryDir m_home;
    QProcess m_process;
    QString m_window;
};

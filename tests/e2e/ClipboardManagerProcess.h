// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

// The clipboard manager program (ClipboardManager.cpp), another X client on the test's server.
class ClipboardManagerProcess final
{
public:
    ClipboardManagerProcess() = default;
    ~ClipboardManagerProcess();
    ClipboardManagerProcess(const ClipboardManagerProcess &) = delete;
    ClipboardManagerProcess &operator=(const ClipboardManagerProcess &) = delete;

    // Starts it on the X server named by DISPLAY; readEveryChange: it also reads each new owner.
    bool start(bool readEveryChange = false);
    // The next line that starts with prefix; lines before it are dropped. Empty when none came.
    QByteArray waitForLine(const QByteArray &prefix, int timeoutMs = 10000);

private:
    QProcess m_process;
};

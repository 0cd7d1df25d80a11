// SPDX-License-Identifier: MIT
#include "ClipboardManagerProcess.h"

#include <QTest>

ClipboardManagerProcess::~ClipboardManagerProcess()
{
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

bool ClipboardManagerProcess::start(bool readEveryChange)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(CLIPBOARD_MANAGER),
        readEveryChange ? QStringList{QStringLiteral("--read-every-change")} : QStringList());
    return m_process.waitForStarted() && waitForLine("READY") == "READY";
}

QByteArray ClipboardManagerProcess::waitForLine(const QByteArray &prefix, int timeoutMs)
{
    QByteArray found;
    (void)QTest::qWaitFor(
        [&] {
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                if (line.startsWith(prefix)) {
                    found = line;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

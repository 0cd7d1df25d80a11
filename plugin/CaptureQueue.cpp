// SPDX-License-Identifier: MIT
#include "plugin/CaptureQueue.h"

#include <QMetaObject>

CaptureQueue::CaptureQueue(Capture capture, int settleMs, QObject *parent)
    : QObject(parent)
    , m_capture(std::move(capture))
    , m_settleMs(settleMs)
{
    m_handOut.setSingleShot(true);
    connect(&m_handOut, &QTimer::timeout, this, &CaptureQueue::handOut);
}

void CaptureQueue::enqueue(Done done)
{
    m_waiting.append(std::move(done));
    // The wait inside a capture delivers host events, and with them new keys: the run under way
    // takes them up itself once its current capture is done.
    if (m_running || m_scheduled)
        return;
    m_handOut.stop();
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &CaptureQueue::run, Qt::QueuedConnection);
}

void CaptureQueue::run()
{
    m_scheduled = false;
    m_running = true;
    while (!m_waiting.isEmpty()) {
        Done done = m_waiting.takeFirst();
        m_sinceLastCapture.start();
        QString captured = m_capture();
        m_made.append({std::move(done), std::move(captured)});
    }
    m_running = false;
    m_handOut.start(qMax(0, m_settleMs - int(m_sinceLastCapture.elapsed())));
}

void CaptureQueue::handOut()
{
    const QList<std::pair<Done, QString>> made = std::exchange(m_made, {});
    for (const auto &[done, captured] : made)
        done(captured);
}

// SPDX-License-Identifier: MIT
#include "plugin/CaptureQueue.h"

#include <QMetaObject>

#include <utility>

CaptureQueue::CaptureQueue(Capture capture, int settleMs, QObject *parent)
    : QObject(parent)
    , m_capture(std::move(capture))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, &CaptureQueue::settled);
}

void CaptureQueue::enqueue(Done done)
{
    m_waiting.append(std::move(done));
    m_settle.stop();
    // The wait inside a capture delivers host events, and with them new keys: the run under way
    // takes them up itself once its current capture is done.
    if (m_running || m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &CaptureQueue::run, Qt::QueuedConnection);
}

bool CaptureQueue::isBusy() const
{
    return m_running || m_scheduled || m_settle.isActive();
}

void CaptureQueue::run()
{
    m_scheduled = false;
    m_running = true;
    while (!m_waiting.isEmpty()) {
        const Done done = m_waiting.takeFirst();
        const SelectedText captured = m_capture();
        done(captured);
    }
    m_running = false;
    m_settle.start();
}

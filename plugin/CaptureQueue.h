// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/SelectedText.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

// Runs the selected-text captures of prompt keys one after the other, each once the host event
// that asked for it has been handled. A capture waits for the copy with the event loop running,
// so host events keep being handled meanwhile; a key released during a capture waits for it and
// then makes its own.
//
// Each result goes out as soon as its capture is made, so its request starts at once. What a
// result opens must leave the keyboard focus where it is until settled() is emitted: the copy
// chord of another key tapped right away still has to reach the application the user was
// working in.
class CaptureQueue final : public QObject
{
    Q_OBJECT

public:
    using Capture = std::function<SelectedText()>;
    using Done = std::function<void(const SelectedText &captured)>;

    // capture makes one capture (the real one injects Ctrl+C and waits). settleMs: how long after
    // a capture no further one must be asked for before the queue counts as settled.
    CaptureQueue(Capture capture, int settleMs, QObject *parent = nullptr);

    // Queues a capture; done receives its result, in the order the captures were queued.
    void enqueue(Done done);

    // A capture is waiting, running, or was made less than settleMs ago.
    bool isBusy() const;

signals:
    // No capture has been waiting or running for settleMs: the focus is free to move.
    void settled();

private:
    void run();

    Capture m_capture;
    QList<Done> m_waiting;
    QTimer m_settle;
    bool m_scheduled = false;
    bool m_running = false;
};

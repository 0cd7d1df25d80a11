// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <utility>

// Runs the selected-text captures of prompt keys one after the other, each once the host event
// that asked for it has been handled. A capture waits for the copy with the event loop running,
// so host events keep being handled meanwhile; a key released during a capture waits for it and
// then makes its own.
//
// The results go out together, once settleMs have passed since the last capture began with no
// further key released: what they open takes the keyboard focus, and the copy chord of a key
// tapped again right away still has to reach the application the user was working in.
class CaptureQueue final : public QObject
{
    Q_OBJECT

public:
    using Capture = std::function<QString()>;
    using Done = std::function<void(const QString &captured)>;

    // capture makes one capture and returns its text (the real one injects Ctrl+C and waits).
    CaptureQueue(Capture capture, int settleMs, QObject *parent = nullptr);

    // Queues a capture; done receives its text, in the order the captures were queued.
    void enqueue(Done done);

private:
    void run();
    void handOut();

    Capture m_capture;
    int m_settleMs;
    QList<Done> m_waiting;
    QList<std::pair<Done, QString>> m_made;
    QElapsedTimer m_sinceLastCapture;
    QTimer m_handOut;
    bool m_scheduled = false;
    bool m_running = false;
};

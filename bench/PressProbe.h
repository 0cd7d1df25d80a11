// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QuillvanePlugin;
class QuillvaneWindow;
class ServiceThread;

// Presses a key of a plugin wired to the real window, as the host would, and notes when each
// step of the key's road happened, on the system's monotonic clock: the capture, the window
// shown, the request's first bytes at the service, the answer's first bytes in the window and
// its end. Every time is in milliseconds after the release; -1 when the step never came.
class PressProbe final : public QObject
{
public:
    struct Times
    {
        double captured = -1;
        double shown = -1;
        double request = -1;
        double firstByte = -1;
        double finished = -1;
    };

    explicit PressProbe(QuillvanePlugin &plugin);
    ~PressProbe() override;

    // Releases the key (pressed holdMs before when holdMs >= 0, as a hand holds it), waits for
    // the answer to end, and closes the window. false when it did not end within 60 s.
    bool press(const QString &context, const QString &action, int holdMs, const ServiceThread &service, Times &times);

    static qint64 nowNs();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reset();
    void ended();
    bool runEventLoop(int timeoutMs, const std::function<bool()> &done = {});
    double sinceRelease(qint64 ns) const;

    QuillvanePlugin &m_plugin;
    qint64 m_releaseNs = 0;
    qint64 m_capturedNs = 0;
    qint64 m_shownNs = 0;
    qint64 m_firstByteNs = 0;
    qint64 m_finishedNs = 0;
    QPointer<QuillvaneWindow> m_window;
    std::function<void()> m_check;
};

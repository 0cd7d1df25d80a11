// SPDX-License-Identifier: MIT
#include "PressProbe.h"

#include "ServiceThread.h"

#include "api/QuillvaneApi.h"
#include "plugin/QuillvanePlugin.h"
#include "window/QuillvaneWindow.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <chrono>

PressProbe::PressProbe(QuillvanePlugin &plugin)
    : m_plugin(plugin)
{
    qApp->installEventFilter(this);
    connect(&m_plugin, &QuillvanePlugin::sendLogMessage, this, [this](const QString &line) {
        if (line.startsWith(QLatin1String("Captured")) && m_capturedNs == 0)
            m_capturedNs = nowNs();
    });
}

PressProbe::~PressProbe()
{
    qApp->removeEventFilter(this);
}

qint64 PressProbe::nowNs()
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

void PressProbe::ended()
{
    m_finishedNs = nowNs();
    if (m_check)
        m_check();
}

void PressProbe::reset()
{
    m_capturedNs = m_shownNs = m_firstByteNs = m_finishedNs = 0;
    m_window.clear();
}

// A plain event loop, as the program runs one: it wakes the moment an event arrives from another
// thread (QTest's waits poll every 10 ms, which would add to every step measured).
bool PressProbe::runEventLoop(int timeoutMs, const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(timeoutMs);
    if (done) {
        m_check = [&loop, &done] {
            if (done())
                loop.quit();
        };
    }
    loop.exec();
    m_check = nullptr;
    return !done || done();
}

double PressProbe::sinceRelease(qint64 ns) const
{
    return ns == 0 ? -1 : double(ns - m_releaseNs) / 1e6;
}

// The window is the first the key opens; its answer is followed from the moment it shows.
bool PressProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && !m_window) {
        if (auto *window = dynamic_cast<QuillvaneWindow *>(watched)) {
            m_shownNs = nowNs();
            m_window = window;
            QuillvaneApi *api = window->api();
            connect(api, &ServiceClient::streamingResponse, this, [this] {
                if (m_firstByteNs == 0)
                    m_firstByteNs = nowNs();
            });
            for (auto end : {&ServiceClient::streamingResponseFinished, &ServiceClient::errorResponse})
                connect(api, end, this, [this] { ended(); });
            connect(api, &ServiceClient::successResponse, this, [this] { ended(); });
        }
    }
    return QObject::eventFilter(watched, event);
}

bool PressProbe::press(
    const QString &context, const QString &action, int holdMs, const ServiceThread &service, Times &times)
{
    reset();
    QString c = context;
    QString a = action;
    QJsonObject payload;
    if (holdMs >= 0) {
        m_plugin.keyDown(c, a, payload);
        runEventLoop(holdMs);
    }
    const int requestsBefore = service.requestCount();
    m_releaseNs = nowNs();
    m_plugin.keyUp(c, a, payload);
    const bool ended = runEventLoop(60000, [this] { return m_finishedNs != 0; });

    times.captured = sinceRelease(m_capturedNs);
    times.shown = sinceRelease(m_shownNs);
    times.request = service.requestCount() > requestsBefore ? sinceRelease(service.lastRequestArrivedNs()) : -1;
    times.firstByte = sinceRelease(m_firstByteNs);
    times.finished = sinceRelease(m_finishedNs);

    if (QPointer<QuillvaneWindow> window = m_window) {
        window->close();
        (void)QTest::qWaitFor([&window] { return window.isNull(); }, 5000);
    }
    // The next press starts after the queue has handed the focus over, as a hand's next press would.
    runEventLoop(200);
    return ended;
}

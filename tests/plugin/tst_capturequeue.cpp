// SPDX-License-Identifier: MIT
#include "plugin/CaptureQueue.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

// The order of captures and of their results, with a capture that waits as the real one does:
// with an event loop of its own, in which queued calls and timers keep running.
class TestCaptureQueue final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void capturesAfterTheCallerReturns();
    void keyDuringACaptureWaitsForIt();
    void keyTappedAgainBeforeTheResultsIsCapturedFirst();

private:
    QString capture();
    CaptureQueue::Done done(const QString &key);

    QStringList m_events;
    int m_depth = 0;
    int m_deepest = 0;
    int m_made = 0;
    int m_waitMs = 0;
    std::function<void()> m_duringWait;
};

void TestCaptureQueue::init()
{
    m_events.clear();
    m_depth = m_deepest = m_made = m_waitMs = 0;
}

QString TestCaptureQueue::capture()
{
    m_deepest = qMax(m_deepest, ++m_depth);
    const QString text = QStringLiteral("text %1").arg(++m_made);
    m_events << QStringLiteral("capture ") + text;
    if (auto duringWait = std::exchange(m_duringWait, nullptr))
        QTimer::singleShot(0, duringWait);
    QEventLoop wait;
    QTimer::singleShot(m_waitMs, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    --m_depth;
    return text;
}

CaptureQueue::Done TestCaptureQueue::done(const QString &key)
{
    return [this, key](const QString &captured) { m_events << QStringLiteral("%1 got %2").arg(key, captured); };
}

void TestCaptureQueue::capturesAfterTheCallerReturns()
{
    CaptureQueue queue([this] { return capture(); }, 0);
    queue.enqueue(done("A"));
    QCOMPARE(m_made, 0);
    QTRY_COMPARE(m_events, (QStringList{"capture text 1", "A got text 1"}));
}

void TestCaptureQueue::keyDuringACaptureWaitsForIt()
{
    m_waitMs = 30;
    CaptureQueue queue([this] { return capture(); }, 0);
    // Two keys released during the first capture's wait, the second one from a queued call,
    // which that wait delivers too.
    m_duringWait = [&] {
        queue.enqueue(done("B"));
        QMetaObject::invokeMethod(
            &queue, [&] { queue.enqueue(done("C")); }, Qt::QueuedConnection);
    };
    queue.enqueue(done("A"));

    QTRY_COMPARE(m_events.size(), 6);
    QCOMPARE(m_events,
        (QStringList{
            "capture text 1", "capture text 2", "capture text 3", "A got text 1", "B got text 2", "C got text 3"}));
    QCOMPARE(m_deepest, 1);
}

void TestCaptureQueue::keyTappedAgainBeforeTheResultsIsCapturedFirst()
{
    CaptureQueue queue([this] { return capture(); }, 1000);
    queue.enqueue(done("A"));
    QTRY_COMPARE(m_made, 1);
    QCOMPARE(m_events, QStringList{"capture text 1"});

    queue.enqueue(done("B"));
    QTRY_COMPARE(m_events.size(), 4);
    QCOMPARE(m_events, (QStringList{"capture text 1", "capture text 2", "A got text 1", "B got text 2"}));
}

QTEST_GUILESS_MAIN(TestCaptureQueue)
#include "tst_capturequeue.moc"

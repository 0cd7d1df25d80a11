// SPDX-License-Identifier: MIT
#include "plugin/CaptureQueue.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

// The order of captures, of their results and of the moment the focus is free again, with a
// capture that waits as the real one does: with an event loop of its own, in which queued calls
// and timers keep running.
class TestCaptureQueue final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void capturesAfterTheCallerReturns();
    void keyDuringACaptureWaitsForIt();
    void eachResultGoesOutAtOnce();
    void keyTappedAgainBeforeSettlingPutsItOff();

private:
    SelectedText capture();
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

SelectedText TestCaptureQueue::capture()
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
    return {text, SelectedText::Origin::Copied, QString()};
}

CaptureQueue::Done TestCaptureQueue::done(const QString &key)
{
    return
        [this, key](const SelectedText &captured) { m_events << QStringLiteral("%1 got %2").arg(key, captured.text); };
}

void TestCaptureQueue::capturesAfterTheCallerReturns()
{
    CaptureQueue queue([this] { return capture(); }, 0);
    queue.enqueue(done("A"));
    QCOMPARE(m_made, 0);
    QVERIFY(queue.isBusy());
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
            "capture text 1", "A got text 1", "capture text 2", "B got text 2", "capture text 3", "C got text 3"}));
    QCOMPARE(m_deepest, 1);
}

// A result opens its window and sends its request at once; it does not wait for the queue to
// settle, which only frees the focus.
void TestCaptureQueue::eachResultGoesOutAtOnce()
{
    CaptureQueue queue([this] { return capture(); }, 60000);
    QSignalSpy settled(&queue, &CaptureQueue::settled);
    queue.enqueue(done("A"));
    QTRY_COMPARE(m_events, (QStringList{"capture text 1", "A got text 1"}));
    QVERIFY(queue.isBusy());
    QCOMPARE(settled.count(), 0);
}

// The focus stays where it is while a key tapped again may still need it for its copy chord.
void TestCaptureQueue::keyTappedAgainBeforeSettlingPutsItOff()
{
    CaptureQueue queue([this] { return capture(); }, 2000);
    QSignalSpy settled(&queue, &CaptureQueue::settled);
    queue.enqueue(done("A"));
    QTRY_COMPARE(m_events.size(), 2);
    m_events << QStringLiteral("A done");

    queue.enqueue(done("B"));
    QTRY_COMPARE(m_events.size(), 5);
    QCOMPARE(settled.count(), 0);
    QVERIFY(settled.wait(20000));
    m_events << QStringLiteral("settled");
    QCOMPARE(m_events,
        (QStringList{"capture text 1", "A got text 1", "A done", "capture text 2", "B got text 2", "settled"}));
    QCOMPARE(settled.count(), 1);
    QVERIFY(!queue.isBusy());
}

QTEST_GUILESS_MAIN(TestCaptureQueue)
#include "tst_capturequeue.moc"

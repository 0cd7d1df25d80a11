// SPDX-License-Identifier: MIT
#include "plugin/ClipboardTurns.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>
#include <utility>

// The order of captures, of their results and of the moment the focus is free again. Each capture
// here is a window of this process answering for itself (offscreen, no chord can be sent), and
// keys come in while one is made.
class TestClipboardTurns final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void capturesAfterTheCallerReturns();
    void keyDuringACaptureWaitsForIt();
    void eachResultGoesOutAtOnce();
    void keyTappedAgainBeforeSettlingPutsItOff();

private:
    std::optional<QString> capture();
    ClipboardTurns::Captured done(const QString &key);

    QStringList m_events;
    int m_depth = 0;
    int m_deepest = 0;
    int m_made = 0;
    std::function<void()> m_duringWait;
};

void TestClipboardTurns::init()
{
    m_events.clear();
    m_depth = m_deepest = m_made = 0;
}

// A capture ends when its result is heard: one made before that would be made inside it.
std::optional<QString> TestClipboardTurns::capture()
{
    m_deepest = qMax(m_deepest, ++m_depth);
    const QString text = QStringLiteral("text %1").arg(++m_made);
    m_events << QStringLiteral("capture ") + text;
    if (auto duringWait = std::exchange(m_duringWait, nullptr))
        duringWait();
    return text;
}

ClipboardTurns::Captured TestClipboardTurns::done(const QString &key)
{
    return [this, key](const SelectedText &captured) {
        --m_depth;
        m_events << QStringLiteral("%1 got %2").arg(key, captured.text);
    };
}

void TestClipboardTurns::capturesAfterTheCallerReturns()
{
    ClipboardTurns queue([this] { return capture(); }, 0);
    queue.capture(done("A"));
    QCOMPARE(m_made, 0);
    QVERIFY(queue.isBusy());
    QTRY_COMPARE(m_events, (QStringList{"capture text 1", "A got text 1"}));
}

void TestClipboardTurns::keyDuringACaptureWaitsForIt()
{
    ClipboardTurns queue([this] { return capture(); }, 0);
    // Two keys released during the first capture, the second one from a queued call.
    m_duringWait = [&] {
        queue.capture(done("B"));
        QMetaObject::invokeMethod(
            &queue, [&] { queue.capture(done("C")); }, Qt::QueuedConnection);
    };
    queue.capture(done("A"));

    QTRY_COMPARE(m_events.size(), 6);
    QCOMPARE(m_events,
        (QStringList{
            "capture text 1", "A got text 1", "capture text 2", "B got text 2", "capture text 3", "C got text 3"}));
    QCOMPARE(m_deepest, 1);
}

// A result opens its window and sends its request at once; it does not wait for the queue to
// settle, which only frees the focus.
void TestClipboardTurns::eachResultGoesOutAtOnce()
{
    ClipboardTurns queue([this] { return capture(); }, 60000);
    QSignalSpy settled(&queue, &ClipboardTurns::settled);
    queue.capture(done("A"));
    QTRY_COMPARE(m_events, (QStringList{"capture text 1", "A got text 1"}));
    QVERIFY(queue.isBusy());
    QCOMPARE(settled.count(), 0);
}

// The focus stays where it is while a key tapped again may still need it for its copy chord.
void TestClipboardTurns::keyTappedAgainBeforeSettlingPutsItOff()
{
    ClipboardTurns queue([this] { return capture(); }, 2000);
    QSignalSpy settled(&queue, &ClipboardTurns::settled);
    queue.capture(done("A"));
    QTRY_COMPARE(m_events.size(), 2);
    m_events << QStringLiteral("A done");

    queue.capture(done("B"));
    QTRY_COMPARE(m_events.size(), 5);
    QCOMPARE(settled.count(), 0);
    QVERIFY(settled.wait(20000));
    m_events << QStringLiteral("settled");
    QCOMPARE(m_events,
        (QStringList{"capture text 1", "A got text 1", "A done", "capture text 2", "B got text 2", "settled"}));
    QCOMPARE(settled.count(), 1);
    QVERIFY(!queue.isBusy());
}

QTEST_MAIN(TestClipboardTurns)
#include "tst_clipboardturns.moc"

// SPDX-License-Identifier: MIT
#include "MessageCapture.h"
#include "TestHost.h"
#include "streamdeck/ESDPluginBase.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <atomic>

namespace {

// A connection that has registered with a host of its own.
struct RegisteredConnection
{
    // Returns once the registration and the request for global settings have reached the host, so
    // a test that follows sees just the traffic it causes itself.
    RegisteredConnection()
    {
        QVERIFY(host.listen());
        base = std::make_unique<ESDPluginBase>(host.port(), "UUID", "registerPlugin", "{}");
        QVERIFY(base->ConnectToStreamDeck());
        QVERIFY(host.waitForFrames(2));
    }

    // Declared first and so destroyed last: the connection goes away while its host still exists.
    TestHost host;
    std::unique_ptr<ESDPluginBase> base;
};

} // namespace

// Each test builds the objects it needs, so none depends on what another left behind. Spies are
// attached before the step that should emit, and where a test captures messages on a live
// connection, the capture starts after the set-up, so that set-up messages don't count.
class TestConnection final : public QObject
{
    Q_OBJECT

private slots:
    void registersThenAsksForGlobalSettings();
    void cleanupOnNeverOpenedSocketDoesNothing();
    void cleanupClosesNormallyWithoutDisconnectSignal();
    void peerCloseEmitsDisconnectedOnce();
    void badFramesKeepTheConnection_data();
    void badFramesKeepTheConnection();
    void hugeFrameIsTracedShort();
    void unreachableHostEndsInDisconnected();
    void commandIsOnTheWireBeforeTheHandlerReturns();
};

void TestConnection::registersThenAsksForGlobalSettings()
{
    TestHost host;
    QVERIFY(host.listen());
    ESDPluginBase base(host.port(), "UUID-1", "registerPlugin", "{}");
    QSignalSpy connected(&base, &ESDPluginBase::StreamDeckConnected);
    QVERIFY(base.ConnectToStreamDeck());
    // wait() wants an emission that comes after its own call, so this also shows that
    // ConnectToStreamDeck() returns before the connection is up.
    QVERIFY(connected.wait());
    QVERIFY(host.waitForFrames(2));
    // The order matters: registration first, then the request. The same UUID travels as "uuid" in
    // the first frame and as "context" in the second.
    QCOMPARE(host.frames().at(0), (QJsonObject{{"event", "registerPlugin"}, {"uuid", "UUID-1"}}));
    QCOMPARE(host.frames().at(1), (QJsonObject{{"event", "getGlobalSettings"}, {"context", "UUID-1"}}));
}

void TestConnection::cleanupOnNeverOpenedSocketDoesNothing()
{
    MessageCapture capture;
    ESDPluginBase base(1234, "UUID", "registerPlugin", "{}");
    // ConnectToStreamDeck() was never called, so there is nothing to close, and the empty log
    // shows that Cleanup() does not claim to have closed anything.
    base.Cleanup();
    QVERIFY(capture.entries().isEmpty());
}

void TestConnection::cleanupClosesNormallyWithoutDisconnectSignal()
{
    RegisteredConnection connection;
    TestHost &host = connection.host;
    ESDPluginBase &base = *connection.base;
    QSignalSpy disconnected(&base, &ESDPluginBase::StreamDeckDisconnected);

    // Started only now because the debug messages are compared as a complete list: one message
    // from the set-up would fail the test.
    MessageCapture capture;
    base.Cleanup();
    QVERIFY(host.waitForDisconnect());
    QCOMPARE(host.clientCloseCode(), QWebSocketProtocol::CloseCodeNormal);
    QCOMPARE(host.clientCloseReason(), QString("Normal exit"));
    QCOMPARE(capture.texts(QtDebugMsg), QStringList{"ESDPluginBase => Communication is closed!"});
    // Runs the event loop for a while, so that a signal arriving late is counted. Checked at once,
    // the count could be 0 just because the signal was still on its way.
    QTest::qWait(200);
    QCOMPARE(disconnected.count(), 0);
}

void TestConnection::peerCloseEmitsDisconnectedOnce()
{
    RegisteredConnection connection;
    ESDPluginBase &base = *connection.base;
    QSignalSpy disconnected(&base, &ESDPluginBase::StreamDeckDisconnected);

    MessageCapture capture;
    connection.host.closeClient(QWebSocketProtocol::CloseCodeGoingAway, "bye");
    QVERIFY(disconnected.wait());
    // The first signal ended the wait; a second one for the same close would arrive in this time
    // and raise the count to 2.
    QTest::qWait(200);
    QCOMPARE(disconnected.count(), 1);
    QVERIFY(capture.texts(QtDebugMsg).contains("ESDPluginBase => Websocket is closed! Close reason:  \"bye\""));

    // Closed by the host: a later clean-up has nothing left to close.
    capture.clear();
    base.Cleanup();
    QVERIFY(!capture.anyContains("Communication is closed"));
}

void TestConnection::badFramesKeepTheConnection_data()
{
    QTest::addColumn<QString>("frame");
    QTest::newRow("not JSON") << "hello {";
    // The object inside is a valid event. It must not be picked out of the array, which the count
    // of wokeUp in the test confirms.
    QTest::newRow("array") << R"([{"event":"systemDidWakeUp"}])";
    QTest::newRow("number") << "42";
    QTest::newRow("empty object") << "{}";
    // Well-formed JSON with an event that is not handled ends in the same message as text that
    // cannot be parsed.
    QTest::newRow("unknown event") << R"({"event":"dialRotate","context":"c"})";
}

void TestConnection::badFramesKeepTheConnection()
{
    QFETCH(QString, frame);
    RegisteredConnection connection;
    TestHost &host = connection.host;
    QSignalSpy wokeUp(connection.base.get(), &ESDPluginBase::SystemDidWakeUp);

    MessageCapture capture;
    host.sendText(frame);
    // The message is the sign that the frame has been handled. Without waiting for it, the zero
    // count below would also hold for a frame that had not arrived yet.
    QVERIFY(QTest::qWaitFor([&] { return capture.anyContains("Could not parse received message!"); }));
    QCOMPARE(wokeUp.count(), 0);

    // A good frame on the same connection must still get through after the bad one.
    host.sendText(R"({"event":"systemDidWakeUp"})");
    QVERIFY(wokeUp.wait());
    QVERIFY(host.isClientConnected());
}

// A host may send megabytes in one frame: the trace of it, which the log drops anyway, must not
// cost a copy of the frame several times over.
void TestConnection::hugeFrameIsTracedShort()
{
    RegisteredConnection connection;
    // -1 stands for "not received yet", which a length of 0 could not be told from an empty text.
    qsizetype textSize = -1;
    connect(connection.base.get(), &ESDPluginBase::SendToPlugin, this,
        [&textSize](
            QString &, QString &, QJsonObject &payload) { textSize = payload.value("text").toString().size(); });
    // The text is 4194304 characters long and the JSON around it adds 73, so the whole frame has
    // 4194377.
    const QString frame = R"({"event":"sendToPlugin","action":"a","context":"c","payload":{"text":")"
        + QString(4 * 1024 * 1024, QLatin1Char('x')) + R"("}})";

    MessageCapture capture;
    connection.host.sendText(frame);
    QVERIFY(QTest::qWaitFor([&textSize] { return textSize >= 0; }));
    // Shortening applies to the trace alone: the handler gets the text in full.
    QCOMPARE(textSize, 4 * 1024 * 1024);
    qsizetype longest = 0;
    for (const MessageCapture::Entry &entry : capture.entries())
        longest = qMax(longest, entry.text.size());
    // The limit is for the longest single message, not for the sum of them.
    QVERIFY2(longest < 2200, qPrintable(QString::number(longest)));
    // The trace states the length of the whole frame, 4194377, and not that of the text inside it.
    QVERIFY(capture.anyContains(QStringLiteral("(%1 characters)").arg(frame.size())));
}

void TestConnection::unreachableHostEndsInDisconnected()
{
    // A port that surely has no listener: take one, then free it.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    // Must be read before close(): a server that is not listening reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();

    ESDPluginBase base(port, "UUID", "registerPlugin", "{}");
    QSignalSpy disconnected(&base, &ESDPluginBase::StreamDeckDisconnected);
    // True here means that the attempt has started, not that a host answered. The failure comes
    // later, as StreamDeckDisconnected.
    QVERIFY(base.ConnectToStreamDeck());
    QVERIFY(disconnected.wait(10000));
    QCOMPARE(disconnected.count(), 1);
}

namespace {

// The host on a thread of its own, so it can receive while this thread is kept busy.
class ThreadedHost final
{
public:
    // Blocks until the lambda has run on the other thread, so listening() and port() are valid as
    // soon as the object exists.
    ThreadedHost()
    {
        m_thread.start();
        // Functions invoked on m_context run in the thread it lives in; this move is what brings
        // the lambdas below onto m_thread.
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                // Created inside the lambda so that the host and its sockets belong to m_thread. A
                // host built by the calling thread would need that thread's event loop, which the
                // test blocks.
                m_host = new TestHost;
                m_listening = m_host->listen();
                m_port = m_host->port();
                // With m_host as the context, the counting runs on the host's thread and goes on
                // while the test thread is busy.
                QObject::connect(m_host, &TestHost::frameReceived, m_host, [this](const QJsonObject &frame) {
                    if (frame.value("event").toString() == QLatin1String("logMessage"))
                        m_logFrames.fetch_add(1);
                    m_frames.fetch_add(1);
                });
            },
            Qt::BlockingQueuedConnection);
    }

    ~ThreadedHost()
    {
        // A QObject with sockets has to be deleted in its own thread, and that needs the event
        // loop still running: hence before quit(), and blocking until done.
        QMetaObject::invokeMethod(
            &m_context, [this] { delete m_host; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        // A QThread must not be destroyed while it runs.
        m_thread.wait();
    }

    ThreadedHost(const ThreadedHost &) = delete;
    ThreadedHost &operator=(const ThreadedHost &) = delete;

    bool listening() const { return m_listening; }
    quint16 port() const { return m_port; }
    int frames() const { return m_frames.load(); }
    int logFrames() const { return m_logFrames.load(); }

    void send(const QJsonObject &message)
    {
        // Called from another thread, this is queued and returns at once, so the lambda keeps its
        // own copy of the message.
        QMetaObject::invokeMethod(&m_context, [this, message] { m_host->send(message); });
    }

private:
    QThread m_thread;
    QObject m_context;
    TestHost *m_host = nullptr;
    // Needs no atomic, as m_port does not: both are written only during the blocking call in the
    // constructor.
    bool m_listening = false;
    quint16 m_port = 0;
    // Written by the host's thread and read by the test's thread at the same time.
    std::atomic<int> m_frames{0};
    std::atomic<int> m_logFrames{0};
};

} // namespace

// A handler may go on working after it has told the host something (opening a window takes a
// while): the host hears it at once, not once the handler is done.
void TestConnection::commandIsOnTheWireBeforeTheHandlerReturns()
{
    ThreadedHost host;
    QVERIFY(host.listening());
    ESDPluginBase base(host.port(), "UUID", "registerPlugin", "{}");
    QVERIFY(base.ConnectToStreamDeck());
    // The registration and the request for global settings are through, so the log frame is the
    // next thing the host should hear.
    QVERIFY(QTest::qWaitFor([&] { return host.frames() >= 2; }, 10000));

    bool heardWhileBusy = false;
    bool handled = false;
    connect(&base, &ESDPluginBase::KeyUp, this, [&](QString &, QString &, QJsonObject &) {
        base.LogMessage(QStringLiteral("key released"));
        // Busy, without returning to the event loop, until the host has the frame or 5 s pass.
        const QDeadlineTimer deadline(5000);
        // Sleeping keeps this thread's event loop from running, so the frame can reach the host
        // only if LogMessage() itself has pushed it out to the socket.
        while (host.logFrames() == 0 && !deadline.hasExpired())
            QThread::msleep(5);
        // Recorded inside the handler: once it returns, the event loop could send a delayed frame
        // and hide the delay.
        heardWhileBusy = host.logFrames() == 1;
        handled = true;
    });
    host.send({{"event", "keyUp"}, {"action", "io.quillvane.plugin.bringup"}, {"context", "C1"}, {"device", "D"},
        {"payload", QJsonObject()}});
    // Longer than the 5 s the handler may stay busy, so a late frame fails on heardWhileBusy and
    // not on this wait.
    QVERIFY(QTest::qWaitFor([&] { return handled; }, 20000));
    QVERIFY(heardWhileBusy);
}

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"

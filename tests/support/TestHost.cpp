// SPDX-License-Identifier: MIT
#include "TestHost.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

TestHost::TestHost(QObject *parent)
    : QObject(parent)
    , m_server(QStringLiteral("Quillvane test host"), QWebSocketServer::NonSecureMode)
{
    connect(&m_server, &QWebSocketServer::newConnection, this, &TestHost::onNewConnection);
}

TestHost::~TestHost()
{
    if (m_client)
        m_client->abort();
}

bool TestHost::listen()
{
    return listen(QHostAddress::LocalHost, 0);
}

bool TestHost::listen(const QHostAddress &address, quint16 port)
{
    return m_server.listen(address, port);
}

quint16 TestHost::port() const
{
    return m_server.serverPort();
}

void TestHost::onNewConnection()
{
    QWebSocket *socket = m_server.nextPendingConnection();
    if (m_client) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->setParent(this);
    m_client = socket;
    connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        m_rawFrames.append(text);
        m_frames.append(QJsonDocument::fromJson(text.toUtf8()).object());
        emit frameReceived(m_frames.constLast());
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        m_closeCode = socket->closeCode();
        m_closeReason = socket->closeReason();
        m_disconnected = true;
    });
}

bool TestHost::waitForClient(int timeoutMs)
{
    return QTest::qWaitFor([this] { return !m_client.isNull(); }, timeoutMs);
}

bool TestHost::waitForFrames(int count, int timeoutMs)
{
    return QTest::qWaitFor([this, count] { return m_frames.size() >= count; }, timeoutMs);
}

QJsonObject TestHost::waitForEvent(const QString &event, int timeoutMs)
{
    QJsonObject found;
    (void)QTest::qWaitFor(
        [&] {
            for (; m_taken < m_frames.size(); ++m_taken) {
                if (m_frames.at(m_taken).value(QLatin1String("event")).toString() == event) {
                    found = m_frames.at(m_taken++);
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

bool TestHost::waitForDisconnect(int timeoutMs)
{
    return QTest::qWaitFor([this] { return m_disconnected; }, timeoutMs);
}

QList<QJsonObject> TestHost::framesWithEvent(const QString &event) const
{
    QList<QJsonObject> result;
    for (const QJsonObject &frame : m_frames) {
        if (frame.value(QLatin1String("event")).toString() == event)
            result.append(frame);
    }
    return result;
}

bool TestHost::isClientConnected() const
{
    return m_client && m_client->state() == QAbstractSocket::ConnectedState;
}

void TestHost::send(const QJsonObject &message)
{
    sendText(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void TestHost::sendActionEvent(const QString &event, const QString &action, const QString &context,
    const QJsonObject &settings, const QJsonObject &extra)
{
    static const QStringList dialEvents{"dialRotate", "dialDown", "dialUp", "touchTap"};
    QJsonObject payload = extra;
    payload.insert(QLatin1String("settings"), settings);
    payload.insert(QLatin1String("coordinates"), QJsonObject{{"column", 0}, {"row", 0}});
    if (!payload.contains(QLatin1String("controller")))
        payload.insert(QLatin1String("controller"), dialEvents.contains(event) ? "Encoder" : "Keypad");
    send({{"event", event}, {"action", action}, {"context", context}, {"device", "DEVICE-PLUS"}, {"payload", payload}});
}

void TestHost::turnDial(const QString &action, const QString &context, const QJsonObject &settings, int ticks)
{
    sendActionEvent("dialRotate", action, context, settings, {{"ticks", ticks}, {"pressed", false}});
}

void TestHost::pressDial(const QString &action, const QString &context, const QJsonObject &settings)
{
    sendActionEvent("dialDown", action, context, settings);
    sendActionEvent("dialUp", action, context, settings);
}

void TestHost::touchStrip(const QString &action, const QString &context, const QJsonObject &settings, bool hold)
{
    sendActionEvent("touchTap", action, context, settings, {{"tapPos", QJsonArray{100, 50}}, {"hold", hold}});
}

void TestHost::sendText(const QString &text)
{
    if (m_client)
        m_client->sendTextMessage(text);
}

void TestHost::closeClient(QWebSocketProtocol::CloseCode code, const QString &reason)
{
    if (m_client)
        m_client->close(code, reason);
}

// SPDX-License-Identifier: MIT
#pragma once

#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWebSocket>
#include <QWebSocketServer>

// The Stream Deck application's side of the plugin protocol, for tests: a real WebSocket
// server on 127.0.0.1 that accepts one plugin, records every frame it sends, and can send
// events and close the connection with a code.
class TestHost final : public QObject
{
    Q_OBJECT

public:
    explicit TestHost(QObject *parent = nullptr);
    ~TestHost() override;

    bool listen();
    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;

    bool waitForClient(int timeoutMs = 10000);
    // Waits until at least count frames have arrived in total.
    bool waitForFrames(int count, int timeoutMs = 10000);
    // Waits for the next not yet taken frame whose "event" is event and returns it
    // (an empty object on timeout).
    QJsonObject waitForEvent(const QString &event, int timeoutMs = 10000);
    bool waitForDisconnect(int timeoutMs = 10000);

    const QList<QJsonObject> &frames() const { return m_frames; }
    const QStringList &rawFrames() const { return m_rawFrames; }
    QList<QJsonObject> framesWithEvent(const QString &event) const;
    bool isClientConnected() const;

    void send(const QJsonObject &message);
    // An event of one placed action as the Stream Deck application sends it: the payload holds the
    // settings, the coordinates and the controller, and extra (a dial's "ticks", a touch's
    // "tapPos", a key's "isInMultiAction") beside them. A dial's events name the "Encoder".
    void sendActionEvent(const QString &event, const QString &action, const QString &context,
        const QJsonObject &settings, const QJsonObject &extra = {});
    // A dial turned by ticks (negative: anticlockwise), pressed and released, its strip touched.
    void turnDial(const QString &action, const QString &context, const QJsonObject &settings, int ticks);
    void pressDial(const QString &action, const QString &context, const QJsonObject &settings);
    void touchStrip(const QString &action, const QString &context, const QJsonObject &settings, bool hold = false);
    void sendText(const QString &text);
    void closeClient(
        QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal, const QString &reason = QString());

    // What the plugin said when it closed the connection itself.
    QWebSocketProtocol::CloseCode clientCloseCode() const { return m_closeCode; }
    QString clientCloseReason() const { return m_closeReason; }
    bool clientDisconnected() const { return m_disconnected; }

signals:
    void frameReceived(const QJsonObject &frame);

private:
    void onNewConnection();

    QWebSocketServer m_server;
    QPointer<QWebSocket> m_client;
    QList<QJsonObject> m_frames;
    QStringList m_rawFrames;
    int m_taken = 0;
    bool m_disconnected = false;
    QWebSocketProtocol::CloseCode m_closeCode = QWebSocketProtocol::CloseCodeNormal;
    QString m_closeReason;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A TCP relay between the plugin and a test host, for breaking the connection the ways a
// network or a failing host does: it can reset the plugin's connection, or slip raw WebSocket
// frames to the plugin that QWebSocket would never send (invalid UTF-8, binary, any size, any
// number in one write). The plugin connects to port(); the relay connects on to the host.
class HostLink final : public QObject
{
    Q_OBJECT

public:
    explicit HostLink(QObject *parent = nullptr);
    ~HostLink() override;

    bool listen(quint16 hostPort);
    quint16 port() const { return m_server.serverPort(); }
    bool waitForPlugin(int timeoutMs = 10000);

    // Raw bytes to the plugin, written between the frames the host sends. Call it while the
    // host is sending nothing, so no frame of the host is cut in two.
    void injectToPlugin(const QByteArray &bytes);
    // Ends the plugin's connection with a TCP reset: no close frame, no orderly shutdown.
    void resetPlugin();
    // Ends the plugin's connection with a plain TCP close, without a WebSocket close frame.
    void closePlugin();

    // One unmasked frame as a server sends it, FIN set; opcode 1 is text, 2 binary.
    static QByteArray frame(quint8 opcode, QByteArrayView payload);

private:
    void onPluginConnected();

    QTcpServer m_server;
    quint16 m_hostPort = 0;
    QPointer<QTcpSocket> m_plugin;
    QPointer<QTcpSocket> m_host;
};

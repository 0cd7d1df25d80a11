// SPDX-License-Identifier: MIT
#include "HostLink.h"

#include <QTest>

#include <sys/socket.h>

// Stands between a plugin and its host as a TCP relay, so that a test can add bytes or break the
// connection. The plugin connects to m_server; onPluginConnected() then opens a second socket to
// the host's port and passes bytes both ways unchanged. listen() has to come first, as it sets
// that port.
HostLink::HostLink(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HostLink::onPluginConnected);
}

HostLink::~HostLink()
{
    if (m_plugin)
        m_plugin->abort();
    if (m_host)
        m_host->abort();
}

bool HostLink::listen(quint16 hostPort)
{
    m_hostPort = hostPort;
    // Port 0 lets the system pick a free one.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

bool HostLink::waitForPlugin(int timeoutMs)
{
    // m_host is created only when a plugin connects, so this waits for both halves of the relay.
    return QTest::qWaitFor([this] { return m_host && m_host->state() == QAbstractSocket::ConnectedState; }, timeoutMs);
}

void HostLink::onPluginConnected()
{
    QTcpSocket *plugin = m_server.nextPendingConnection();
    if (m_plugin) {
        // One plugin at a time: a further connection is dropped and the first stays untouched.
        plugin->abort();
        plugin->deleteLater();
        return;
    }
    plugin->setParent(this);
    m_plugin = plugin;
    auto *host = new QTcpSocket(this);
    m_host = host;
    // Whatever the plugin sends before the host side is open waits in its socket until then.
    connect(host, &QTcpSocket::connected, this, [plugin, host] { host->write(plugin->readAll()); });
    connect(plugin, &QTcpSocket::readyRead, this, [plugin, host] {
        if (host->state() == QAbstractSocket::ConnectedState)
            host->write(plugin->readAll());
    });
    connect(host, &QTcpSocket::readyRead, this, [plugin, host] { plugin->write(host->readAll()); });
    // A close on either side is passed on to the other, after data still waiting has been written.
    connect(host, &QTcpSocket::disconnected, plugin, &QTcpSocket::disconnectFromHost);
    connect(plugin, &QTcpSocket::disconnected, host, &QTcpSocket::disconnectFromHost);
    host->connectToHost(QHostAddress::LocalHost, m_hostPort);
}

void HostLink::injectToPlugin(const QByteArray &bytes)
{
    if (m_plugin)
        m_plugin->write(bytes);
}

void HostLink::resetPlugin()
{
    if (!m_plugin)
        return;
    // A zero linger time makes the close send RST at once instead of FIN.
    const linger immediately{1, 0};
    ::setsockopt(
        static_cast<int>(m_plugin->socketDescriptor()), SOL_SOCKET, SO_LINGER, &immediately, sizeof immediately);
    // Comes after setsockopt(), because abort() gives up the descriptor.
    m_plugin->abort();
    if (m_host)
        m_host->abort();
}

void HostLink::closePlugin()
{
    if (m_plugin)
        m_plugin->abort();
    if (m_host)
        m_host->abort();
}

// Builds one final, unmasked WebSocket frame, as a server sends it. The opcode must fit in four
// bits; text, 1, gives 0x81.
QByteArray HostLink::frame(quint8 opcode, QByteArrayView payload)
{
    QByteArray bytes;
    bytes += char(0x80 | opcode);
    const quint64 size = static_cast<quint64>(payload.size());
    // Size 5 is the byte 5; 300 is 126, 0x01, 0x2C; 70000 is 127 and eight bytes ending in 0x01,
    // 0x11, 0x70.
    if (size < 126) {
        bytes += char(size);
    } else if (size <= 0xFFFF) {
        bytes += char(126);
        bytes += char(size >> 8);
        bytes += char(size & 0xFF);
    } else {
        bytes += char(127);
        for (int shift = 56; shift >= 0; shift -= 8)
            bytes += char((size >> shift) & 0xFF);
    }
    bytes += payload;
    return bytes;
}

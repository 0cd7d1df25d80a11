// SPDX-License-Identifier: MIT
#include "SilentService.h"

#include <QTcpSocket>

bool SilentService::listen()
{
    if (!m_server.listen(QHostAddress::LocalHost))
        return false;
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            m_heldConnections.append(socket);
    });
    return true;
}

QByteArray SilentService::domain() const
{
    return QByteArray("127.0.0.1:") + QByteArray::number(m_server.serverPort());
}

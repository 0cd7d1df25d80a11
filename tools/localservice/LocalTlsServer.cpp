// SPDX-License-Identifier: MIT
#include "LocalTlsServer.h"

#include <QTimer>

// The client's greeting waits in the socket meanwhile: the handshake starts only when the
// server answers it.
void LocalTlsServer::incomingConnection(qintptr socketDescriptor)
{
    ++m_connectionCount;
    if (m_counted)
        m_counted();
    if (m_handshakeDelayMs <= 0) {
        QSslServer::incomingConnection(socketDescriptor);
        return;
    }
    QTimer::singleShot(
        m_handshakeDelayMs, this, [this, socketDescriptor] { QSslServer::incomingConnection(socketDescriptor); });
}

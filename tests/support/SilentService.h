// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>

class QTcpSocket;

// A service address that accepts connections and never answers: a window's request stays under
// way for as long as a test looks at it.
class SilentService final : public QObject
{
public:
    // False when no local port could be had.
    bool listen();
    // "127.0.0.1:<port>", for QUILLVANE_SERVICE_DOMAIN.
    QByteArray domain() const;

private:
    QTcpServer m_server;
    QList<QTcpSocket *> m_heldConnections;
};

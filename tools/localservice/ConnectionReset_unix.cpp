// SPDX-License-Identifier: MIT
#include "ConnectionReset.h"

#include <QAbstractSocket>

#include <sys/socket.h>

void resetConnection(QAbstractSocket *socket)
{
    // With a zero linger time the close discards what is unsent and answers with RST.
    const linger immediately{1, 0};
    ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &immediately, sizeof immediately);
    socket->abort();
}

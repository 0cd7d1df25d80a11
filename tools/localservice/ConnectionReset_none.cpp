// SPDX-License-Identifier: MIT
#include "ConnectionReset.h"

#include <QAbstractSocket>

// Calls abort(), which closes at once and drops unsent data.
void resetConnection(QAbstractSocket *socket)
{
    socket->abort();
}

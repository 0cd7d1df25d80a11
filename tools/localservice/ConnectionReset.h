// SPDX-License-Identifier: MIT
#pragma once

class QAbstractSocket;

// Drops a connection the way a crashing server or a middlebox does: with a TCP reset instead of
// an orderly close. Where the system offers no way to ask for one, the connection is simply
// aborted.
void resetConnection(QAbstractSocket *socket);

// SPDX-License-Identifier: MIT
#pragma once

#include <QSslServer>

#include <functional>

// The local service's TLS listener. It counts the connections it accepts, also those whose
// handshake never completes, and can hold back its part of every handshake to play a distant
// server: a client then waits that long before its first request can go out.
class LocalTlsServer final : public QSslServer
{
public:
    using QSslServer::QSslServer;

    void setHandshakeDelay(int milliseconds) { m_handshakeDelayMs = milliseconds; }
    int connectionCount() const { return m_connectionCount; }

    // Called with every connection accepted.
    void setConnectionCounted(std::function<void()> counted) { m_counted = std::move(counted); }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    int m_handshakeDelayMs = 0;
    int m_connectionCount = 0;
    std::function<void()> m_counted;
};

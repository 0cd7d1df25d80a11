// SPDX-License-Identifier: MIT
#pragma once

#include "LocalServiceReply.h"
#include "LocalServiceRequest.h"

#include <QObject>
#include <QTimer>

#include <functional>

class QTcpSocket;

// One client connection of the local service, over TLS or plain: reads an HTTP/1.1 request,
// hands it to the service, and writes the reply piece by piece. Unless kept alive, every reply
// ends the connection, so a client never has to guess whether the service keeps it open; kept
// alive, it reads the next request after each reply, as servers with HTTP keep-alive do.
class LocalServiceConnection final : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<LocalServiceReply(const LocalServiceRequest &)>;

    LocalServiceConnection(QTcpSocket *socket, Handler handler, bool keepAlive, QObject *parent);

    // Sends the next piece (or the end) of a paced reply that is waiting for it.
    void release();

signals:
    // The client closed the connection before the whole reply was written.
    void replyAbandoned(const LocalServiceRequest &request);

private:
    void socketDisconnected();
    void readRequest();
    bool parseHead(qsizetype headEnd);
    void respond(const LocalServiceReply &reply);
    void writeHead(const LocalServiceReply &reply);
    void writePiece(const QByteArray &piece);
    void step();
    void waitForNextStep();
    void finish();
    void endReply();
    void refuse(int status, const QByteArray &message);

    QTcpSocket *m_socket;
    Handler m_handler;
    bool m_keepAlive;
    // The reply under way closes the connection: not kept alive, a refusal, or a cut.
    bool m_closeAfterReply = false;
    QByteArray m_buffer;
    LocalServiceRequest m_request;
    qsizetype m_bodyLength = -1; // known once the head is read
    bool m_answered = false;
    bool m_replyWritten = false;
    LocalServiceReply m_reply;
    qsizetype m_nextPiece = 0;
    bool m_waitingForRelease = false;
    bool m_waitingForDrain = false;
    QTimer m_pause;
};

// SPDX-License-Identifier: MIT
#include "LocalServiceConnection.h"

#include "ConnectionReset.h"

#include <QTcpSocket>

#include <chrono>

namespace {

// Drives one socket through reading a request, handing it to the handler and writing the reply.
// readRequest() gathers bytes until head and body are complete, and respond() writes the head and
// starts the body. For a streamed reply, step() then sends one piece per call, and
// waitForNextStep() picks what triggers the next call: a timer, a drained socket or release().
// finish() ends a streamed body, and endReply() either disconnects or clears the state for another
// request.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;
constexpr qsizetype kMaxBodyBytes = 16 * 1024 * 1024;
// A reply sent without pauses waits while this much is still unsent, so a huge body goes out as
// fast as the client reads it instead of piling up in memory.
constexpr qint64 kWriteAheadBytes = 1024 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Unknown";
    }
}

} // namespace

LocalServiceConnection::LocalServiceConnection(QTcpSocket *socket, Handler handler, bool keepAlive, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_handler(std::move(handler))
    , m_keepAlive(keepAlive)
{
    m_socket->setParent(this);
    m_pause.setSingleShot(true);
    connect(&m_pause, &QTimer::timeout, this, &LocalServiceConnection::step);
    connect(m_socket, &QIODevice::readyRead, this, &LocalServiceConnection::readRequest);
    // Resumes a reply that waitForNextStep() parked because too much was unsent. The flag is
    // cleared before step(), which may set it again for the following piece.
    connect(m_socket, &QIODevice::bytesWritten, this, [this] {
        if (m_waitingForDrain && m_socket->bytesToWrite() <= kWriteAheadBytes) {
            m_waitingForDrain = false;
            step();
        }
    });
    connect(m_socket, &QAbstractSocket::disconnected, this, &LocalServiceConnection::socketDisconnected);
    // Bytes that arrived before the connects above would raise no new readyRead, so they are
    // looked for once here.
    readRequest();
}

void LocalServiceConnection::socketDisconnected()
{
    m_pause.stop();
    // A stalled or trickling reply never sets m_replyWritten, so the client's leaving counts as
    // abandoning it.
    if (m_answered && !m_replyWritten)
        emit replyAbandoned(m_request);
    deleteLater();
}

void LocalServiceConnection::readRequest()
{
    if (m_answered) {
        // Kept alive, the next request waits for the end of this reply; otherwise there is none.
        if (m_closeAfterReply)
            m_socket->readAll();
        else
            m_buffer += m_socket->readAll();
        return;
    }
    if (m_request.arrivedNs == 0)
        m_request.arrivedNs = std::chrono::steady_clock::now().time_since_epoch().count();
    m_buffer += m_socket->readAll();
    // No bytes yet, as when the constructor calls this on a quiet socket: the arrival time is
    // undone so that it marks the first real bytes.
    if (m_buffer.isEmpty()) {
        m_request.arrivedNs = 0;
        return;
    }
    // A negative length means the head is still to be parsed; later calls for the same request go
    // straight to waiting for the body.
    if (m_bodyLength < 0) {
        const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (m_buffer.size() > kMaxHeadBytes)
                refuse(431, "Request head too large.\n");
            return;
        }
        if (!parseHead(headEnd))
            return;
        m_buffer.remove(0, headEnd + 4);
    }
    if (m_buffer.size() < m_bodyLength)
        return;
    m_request.body = m_buffer.left(m_bodyLength);
    // Whatever follows the body belongs to the next request. With a length of 5 and 12 bytes
    // buffered, 7 stay for endReply() to find.
    m_buffer.remove(0, m_bodyLength);
    // Both flags must be set before respond(): writeHead() reads m_closeAfterReply, and an
    // unstreamed reply reaches endReply() within the call, which clears m_answered again when kept
    // alive.
    m_answered = true;
    m_closeAfterReply = !m_keepAlive;
    respond(m_handler(m_request));
}

bool LocalServiceConnection::parseHead(qsizetype headEnd)
{
    // Splitting at LF leaves a CR at the end of each line, which trimmed() removes.
    const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1.")) {
        refuse(400, "Malformed request line.\n");
        return false;
    }
    m_request.method = requestLine.at(0);
    m_request.target = requestLine.at(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            refuse(400, "Malformed header line.\n");
            return false;
        }
        m_request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    if (m_request.hasHeader("Transfer-Encoding")) {
        refuse(501, "Chunked request bodies are not supported.\n");
        return false;
    }
    bool valid = true;
    const QByteArray length = m_request.header("Content-Length");
    m_bodyLength = length.isEmpty() ? 0 : length.toLongLong(&valid);
    // A missing length has become 0. Text that is no number clears valid, but "-5" parses well and
    // needs its own check, since a negative m_bodyLength means an unread head.
    if (!valid || m_bodyLength < 0) {
        refuse(400, "Invalid Content-Length.\n");
        return false;
    }
    if (m_bodyLength > kMaxBodyBytes) {
        refuse(413, "Request body too large.\n");
        return false;
    }
    return true;
}

void LocalServiceConnection::respond(const LocalServiceReply &reply)
{
    m_reply = reply;
    // Decided before the head is written, so that it announces "Connection: close".
    if (m_reply.cutAfterPieces)
        m_closeAfterReply = true;
    writeHead(m_reply);
    // An unstreamed reply goes out at once; the pause, pacing, trickle, cut, reset and stall
    // settings have no effect on it.
    if (!m_reply.streamed) {
        m_socket->write(m_reply.pieces.join());
        endReply();
        return;
    }
    m_nextPiece = 0;
    if (m_reply.pieces.isEmpty()) {
        finish();
        return;
    }
    writePiece(m_reply.pieces.at(m_nextPiece++));
    waitForNextStep();
}

void LocalServiceConnection::writeHead(const LocalServiceReply &reply)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    head += "Cache-Control: no-store\r\n";
    head += m_closeAfterReply ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    if (!reply.conversationId.isEmpty())
        head += "X-Conversation-ID: " + reply.conversationId.toUtf8() + "\r\n";
    if (!reply.location.isEmpty())
        head += "Location: " + reply.location + "\r\n";
    if (reply.streamed)
        head += "Transfer-Encoding: chunked\r\n";
    else
        head += "Content-Length: " + QByteArray::number(reply.pieces.join().size()) + "\r\n";
    m_socket->write(head + "\r\n");
}

// Frames the piece as one chunk, its size in hexadecimal: 4096 bytes are preceded by "1000".
void LocalServiceConnection::writePiece(const QByteArray &piece)
{
    // An empty chunk would end the body.
    if (!piece.isEmpty())
        m_socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
}

void LocalServiceConnection::waitForNextStep()
{
    // Manual pacing takes precedence over pauseMs. A pause of 0 still goes through the timer, so
    // the next step runs from the event loop instead of recursing.
    if (m_reply.paced)
        m_waitingForRelease = true;
    else if (m_reply.pauseMs == 0 && m_socket->bytesToWrite() > kWriteAheadBytes)
        m_waitingForDrain = true;
    else
        m_pause.start(m_reply.pauseMs);
}

void LocalServiceConnection::release()
{
    // A release that comes while nothing waits is dropped, not saved for a later piece.
    if (!m_waitingForRelease)
        return;
    m_waitingForRelease = false;
    step();
}

void LocalServiceConnection::step()
{
    // Pieces go first, then the trickle again and again; a reply with a trickle therefore never
    // gets to finish() from here.
    if (m_nextPiece < m_reply.pieces.size())
        writePiece(m_reply.pieces.at(m_nextPiece++));
    else if (!m_reply.trickle.isEmpty())
        writePiece(m_reply.trickle);
    else {
        finish();
        return;
    }
    waitForNextStep();
}

void LocalServiceConnection::finish()
{
    // The client hears nothing more until it gives up; its leaving deletes this connection.
    if (m_reply.stallAfterPieces)
        return;
    if (m_reply.resetAfterPieces) {
        // Set before the reset, so that the disconnect it causes isn't reported as abandoned by
        // the client.
        m_replyWritten = true;
        resetConnection(m_socket);
        return;
    }
    // Closing without the last chunk is how a connection dies mid-answer: the client sees the
    // body end before the chunked coding says it has.
    if (!m_reply.cutAfterPieces)
        m_socket->write("0\r\n\r\n");
    endReply();
}

// Kept alive, the connection starts over with whatever of the next request has come already.
void LocalServiceConnection::endReply()
{
    m_replyWritten = true;
    if (m_closeAfterReply) {
        m_socket->disconnectFromHost();
        return;
    }
    m_request = LocalServiceRequest();
    m_bodyLength = -1;
    m_answered = false;
    m_replyWritten = false;
    m_reply = LocalServiceReply();
    m_nextPiece = 0;
    // Bytes moved to m_buffer during the reply raise no further readyRead, so a request already
    // waiting there has to be started here.
    if (!m_buffer.isEmpty() || m_socket->bytesAvailable() > 0)
        readRequest();
}

void LocalServiceConnection::refuse(int status, const QByteArray &message)
{
    // Sets both flags itself because refusals happen before readRequest() does; any input still
    // arriving is then discarded.
    m_answered = true;
    m_closeAfterReply = true;
    LocalServiceReply reply;
    reply.status = status;
    reply.streamed = false;
    reply.pieces = {message};
    respond(reply);
}

// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What the local service sends back for one request. Streamed replies go out in chunked
// transfer coding, one chunk per piece, so a client sees where each piece ends.
struct LocalServiceReply
{
    int status = 200;
    QByteArray contentType = "text/plain; charset=utf-8";
    QList<QByteArray> pieces;
    QString conversationId; // sent as X-Conversation-ID when not empty
    QByteArray location; // sent as Location when not empty
    bool streamed = true; // chunked with pauses; otherwise one body with Content-Length
    bool cutAfterPieces = false; // close the connection instead of ending the chunked body
    bool resetAfterPieces = false; // reset the connection (TCP RST) instead of ending the body
    bool stallAfterPieces = false; // neither end the body nor close: the connection just goes quiet
    QByteArray trickle; // when not empty, sent again every pauseMs after the pieces, the body never ending
    int pauseMs = 40; // before each piece after the first and before the end
    bool paced = false; // wait for LocalAssistantService::releaseNextPiece() instead of pauseMs
};

// SPDX-License-Identifier: MIT
#pragma once

#include "api/ChatMessage.h"
#include "api/ServiceSettings.h"

#include <QList>
#include <QObject>
#include <QString>

// What a prompt window needs of a service: send a conversation, hear the answer stream in.
// Every request ends with exactly one of errorResponse, successResponse and
// streamingResponseFinished; streamingResponse comes before it, once per piece of the answer,
// and streamingThinking once per piece of a reasoning model's thinking.
class ServiceClient : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Sends the conversation, the newest user message last, and returns at once. A request
    // still running is given up: one request at a time.
    virtual void send(const ServiceSettings &settings, const QList<ChatMessage> &conversation) = 0;

    // How long a request may go without receiving a byte before it ends with an error: 60 s.
    // Tests shorten it; it applies from the next request.
    void setTransferTimeout(int milliseconds) { m_transferTimeoutMs = milliseconds; }

signals:
    void errorResponse(QString error);
    void successResponse(QString response, QString conversation_id);
    void streamingResponse(QString additionalText);
    // A reasoning model's thinking, never part of the answer: before and beside its pieces.
    void streamingThinking(QString additionalText);
    void streamingResponseFinished(QString conversationId);

protected:
    int transferTimeoutMs() const { return m_transferTimeoutMs; }

private:
    int m_transferTimeoutMs = 60000;
};

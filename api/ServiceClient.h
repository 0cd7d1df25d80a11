// SPDX-License-Identifier: MIT
#pragma once

#include "api/ChatMessage.h"
#include "api/ServiceSettings.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

// What a prompt window needs of a service: send a conversation, hear the answer stream in.
// Every request ends with exactly one of errorResponse, successResponse and
// streamingResponseFinished, unless it is cancelled; streamingResponse comes before it, once per
// piece of the answer, and streamingThinking once per piece of a reasoning model's thinking.
class ServiceClient : public QObject
{
    Q_OBJECT

public:
    // The time limit of a request, QuillvaneConfig::requestTimeLimitMs().
    explicit ServiceClient(QObject *parent = nullptr);

    // Sends the conversation, the newest user message last, and returns at once. A request
    // still running is given up: one request at a time.
    virtual void send(const ServiceSettings &settings, const QList<ChatMessage> &conversation) = 0;
    // Gives up the request under way, if any: the service sees the connection end, and nothing
    // more of the request is reported, not even its end.
    virtual void cancel() = 0;

    // How long a request may go without receiving a byte before it ends with an error: 60 s.
    // Tests shorten it; it applies from the next request.
    void setTransferTimeout(int milliseconds) { m_transferTimeoutMs = milliseconds; }
    // How long a request may take in all, however steadily bytes come, before it ends with
    // overtimeText(). Tests shorten it; it applies from the next request.
    void setTimeLimit(int milliseconds) { m_timeLimitMs = milliseconds; }
    int timeLimit() const { return m_timeLimitMs; }

signals:
    void errorResponse(QString error);
    void successResponse(QString response, QString conversation_id);
    void streamingResponse(QString additionalText);
    // A reasoning model's thinking, never part of the answer: before and beside its pieces.
    void streamingThinking(QString additionalText);
    void streamingResponseFinished(QString conversationId);

protected:
    int transferTimeoutMs() const { return m_transferTimeoutMs; }
    // The clock of the request that goes out now; a request that is still running when it runs
    // out goes to timedOut(). Stopped when the request ends.
    void startClock();
    void stopClock();
    // Ends the request under way with overtimeText().
    virtual void timedOut() = 0;

private:
    int m_transferTimeoutMs = 60000;
    int m_timeLimitMs;
    QTimer m_clock;
};

// SPDX-License-Identifier: MIT
#pragma once

#include "api/SseReader.h"
#include "api/ThinkingSplitter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QJsonObject;

// Reads the body of a chat-completions reply as it arrives, cut wherever the transport cuts
// it: the Server-Sent Events stream that streaming servers send (each chunk's
// choices[0].delta.content is the next piece of the answer, "[DONE]" or a finish reason says
// it is whole), or one JSON object from a server that answers whole or reports an error. The
// first byte that is not white space tells which. Bytes in, text out: no network here.
// A reasoning model's thinking (reasoning_content or reasoning deltas, or <think>…</think> opening
// the content) is kept apart from the answer: feed and finish return only the answer.
class ChatCompletionStream final
{
public:
    // The answer text this piece completes, possibly empty.
    QString feed(QByteArrayView piece);
    // The body has ended: the text it still held (a whole JSON answer, a last event whose
    // blank line never came).
    QString finish();
    void reset();
    // The thinking that came since the last call.
    QString takeThinking();

    // How the service ended the answer: only a whole one ends as it meant to.
    enum class Ending {
        Open, // no finish reason and no "[DONE]" yet
        Whole, // "stop" or a service's word for it
        Length, // the service's length limit
        ContentFilter, // the service's content filter
        Unsaid, // "[DONE]" with no finish reason before it
        Other, // a finish reason of another kind (finishReason() says which)
    };

    // "[DONE]" or a finish reason came: the service has ended the answer, whole or not.
    bool isComplete() const { return m_complete; }
    Ending ending() const;
    // The newest finish reason the service gave, as it spelled it; empty when none.
    QString finishReason() const { return m_finishReason; }
    // "[DONE]" or an error came, or the body ended: nothing more is read.
    bool isClosed() const { return m_done; }
    // An error object came, in the stream or as the whole body; nothing is read after it.
    bool hasFailed() const { return m_failed; }
    // The service's words for that error; may be empty.
    QString errorMessage() const { return m_errorMessage; }
    // The "id" the chunks carry, empty when none did.
    QString completionId() const { return m_completionId; }

private:
    enum class Form {
        Unknown,
        Events,
        Json,
    };

    QString readEvents(const QList<QByteArray> &events);
    QString readEvent(const QByteArray &data);
    QString readJsonBody();
    void noteFinishReason(const QJsonObject &choice);
    QString takeText(const QString &text);
    QString takeContent(const QString &content);
    QString flushSplitter();
    void noteThinking(const QJsonObject &message);

    Form m_form = Form::Unknown;
    SseReader m_events;
    // Leading white space while the form is unknown, or the whole JSON body.
    QByteArray m_bytes;
    // A server that cuts its text by UTF-16 units (JavaScript's slice does) can end a chunk
    // inside a surrogate pair; its first half waits for the second.
    QString m_heldSurrogate;
    ThinkingSplitter m_splitter;
    QString m_thinking;
    bool m_done = false;
    bool m_complete = false;
    bool m_failed = false;
    QString m_errorMessage;
    QString m_completionId;
    QString m_finishReason;
};

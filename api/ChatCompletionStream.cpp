// SPDX-License-Identifier: MIT
#include "api/ChatCompletionStream.h"

#include "api/OpenAiEndpoint.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <utility>

namespace {

bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A missing, empty or misshapen "choices" gives an empty object, so callers look up members
// without checks: a usage chunk with "choices": [] simply has no delta and no finish reason.
QJsonObject firstChoice(const QJsonObject &object)
{
    return object.value(QLatin1String("choices")).toArray().first().toObject();
}

// Knows the same two shapes that OpenAiEndpoint::errorMessage() takes its words from: an "error"
// member, or an object that calls itself "error".
bool carriesError(const QJsonObject &object)
{
    return object.contains(QLatin1String("error"))
        || object.value(QLatin1String("object")).toString() == QLatin1String("error");
}

} // namespace

// Holds bytes back until one that is not white space settles the form, which then stays until
// reset(). Pieces "\n" and "data: x" are therefore joined and go to the event reader as one.
QString ChatCompletionStream::feed(QByteArrayView piece)
{
    if (m_done)
        return {};
    switch (m_form) {
    case Form::Events:
        return readEvents(m_events.feed(piece));
    case Form::Json:
        // JSON cannot be read in part, so the body only gathers here and its text comes out of
        // finish().
        m_bytes.append(piece);
        return {};
    case Form::Unknown:
        break;
    }
    m_bytes.append(piece);
    qsizetype first = 0;
    while (first < m_bytes.size() && isWhiteSpace(m_bytes.at(first)))
        ++first;
    if (first == m_bytes.size())
        return {};
    // The bytes stay in m_bytes, brace included, because readJsonBody() parses the body from its
    // start.
    if (m_bytes.at(first) == '{') {
        m_form = Form::Json;
        return {};
    }
    m_form = Form::Events;
    // Emptied as it is handed over, since the event reader keeps its own state from here on.
    const QByteArray bytes = std::exchange(m_bytes, QByteArray());
    return readEvents(m_events.feed(bytes));
}

QString ChatCompletionStream::finish()
{
    QString text;
    if (!m_done && m_form == Form::Events)
        text = readEvents(m_events.finish());
    else if (!m_done && m_form == Form::Json)
        text = readJsonBody();
    m_done = true;
    text += flushSplitter();
    // Half a pair with nothing to complete it is a broken character; it shows as one.
    if (!m_heldSurrogate.isEmpty())
        text += QChar::ReplacementCharacter;
    m_heldSurrogate.clear();
    return text;
}

void ChatCompletionStream::reset()
{
    *this = ChatCompletionStream();
}

QString ChatCompletionStream::takeThinking()
{
    return std::exchange(m_thinking, QString());
}

// Servers name the field differently: DeepSeek, vLLM and llama.cpp "reasoning_content",
// OpenRouter and Ollama "reasoning". Some send both with the same text: one is read.
void ChatCompletionStream::noteThinking(const QJsonObject &message)
{
    for (const QLatin1String field : {QLatin1String("reasoning_content"), QLatin1String("reasoning")}) {
        const QString text = message.value(field).toString();
        if (!text.isEmpty()) {
            m_thinking += text;
            return;
        }
    }
}

QString ChatCompletionStream::flushSplitter()
{
    const ThinkingSplitter::Parts held = m_splitter.finish();
    m_thinking += held.thinking;
    return held.answer;
}

// The answer's part of a piece of content; the thinking in it is kept for takeThinking.
QString ChatCompletionStream::takeContent(const QString &content)
{
    const ThinkingSplitter::Parts parts = m_splitter.feed(takeText(content));
    m_thinking += parts.thinking;
    return parts.answer;
}

QString ChatCompletionStream::readEvents(const QList<QByteArray> &events)
{
    QString text;
    for (const QByteArray &data : events) {
        if (m_done)
            break;
        text += readEvent(data);
    }
    // "[DONE]" ends the answer before the body ends: what the splitter holds is due now.
    if (m_done)
        text += flushSplitter();
    return text;
}

QString ChatCompletionStream::readEvent(const QByteArray &data)
{
    if (data.trimmed() == "[DONE]") {
        m_complete = true;
        m_done = true;
        return {};
    }
    const QJsonObject chunk = QJsonDocument::fromJson(data).object();
    if (carriesError(chunk)) {
        m_failed = true;
        m_done = true;
        m_errorMessage = OpenAiEndpoint::errorMessage(data);
        return {};
    }
    if (chunk.value(QLatin1String("id")).isString())
        m_completionId = chunk.value(QLatin1String("id")).toString();
    const QJsonObject choice = firstChoice(chunk);
    noteFinishReason(choice);
    // A role announcement, a usage report or a keep-alive of some other shape carries no text.
    const QJsonObject delta = choice.value(QLatin1String("delta")).toObject();
    noteThinking(delta);
    return takeContent(delta.value(QLatin1String("content")).toString());
}

QString ChatCompletionStream::readJsonBody()
{
    const QJsonObject body = QJsonDocument::fromJson(m_bytes).object();
    if (carriesError(body)) {
        m_failed = true;
        m_errorMessage = OpenAiEndpoint::errorMessage(m_bytes);
        return {};
    }
    m_completionId = body.value(QLatin1String("id")).toString();
    const QJsonObject choice = firstChoice(body);
    const QJsonObject message = choice.value(QLatin1String("message")).toObject();
    const QJsonValue content = message.value(QLatin1String("content"));
    if (!content.isString())
        return {};
    m_complete = true;
    noteFinishReason(choice);
    noteThinking(message);
    return takeContent(content.toString());
}

void ChatCompletionStream::noteFinishReason(const QJsonObject &choice)
{
    const QString reason = choice.value(QLatin1String("finish_reason")).toString();
    // Chunks before the last usually carry "finish_reason": null, which reads as empty and must
    // not wipe out a reason already noted.
    if (reason.isEmpty())
        return;
    m_finishReason = reason;
    m_complete = true;
}

// Services name their endings differently: OpenAI and the servers that copy it say "stop",
// "length" and "content_filter"; Hugging Face's TGI "eos_token" and "stop_sequence"; gateways
// passing on Anthropic's or Google's words "end_turn", "max_tokens" or "safety".
ChatCompletionStream::Ending ChatCompletionStream::ending() const
{
    if (!m_complete)
        return Ending::Open;
    if (m_finishReason.isEmpty())
        return Ending::Unsaid;
    // Only the comparison ignores case, so "STOP" and "MAX_TOKENS" match too; finishReason() keeps
    // the service's spelling.
    const QString reason = m_finishReason.toLower();
    static const QStringList whole{QStringLiteral("stop"), QStringLiteral("eos"), QStringLiteral("eos_token"),
        QStringLiteral("end_turn"), QStringLiteral("stop_sequence")};
    static const QStringList length{QStringLiteral("length"), QStringLiteral("max_tokens")};
    static const QStringList filtered{QStringLiteral("content_filter"), QStringLiteral("safety")};
    if (whole.contains(reason))
        return Ending::Whole;
    if (length.contains(reason))
        return Ending::Length;
    if (filtered.contains(reason))
        return Ending::ContentFilter;
    return Ending::Other;
}

// Puts the held half in front of the new text, then holds back a high surrogate left at the end.
// "Hi" plus D83D returns "Hi"; the next chunk, DE00 plus "!", returns the joined emoji and "!". An
// empty chunk in between just puts the half back on hold.
QString ChatCompletionStream::takeText(const QString &text)
{
    QString whole = std::exchange(m_heldSurrogate, QString()) + text;
    if (!whole.isEmpty() && whole.back().isHighSurrogate()) {
        m_heldSurrogate = whole.back();
        whole.chop(1);
    }
    return whole;
}

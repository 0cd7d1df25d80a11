// SPDX-License-Identifier: MIT
#include "api/ThinkingSplitter.h"

#include <utility>

namespace {

const QLatin1String kOpenTag("<think>");
const QLatin1String kCloseTag("</think>");

qsizetype leadingWhiteSpace(const QString &text)
{
    qsizetype at = 0;
    while (at < text.size() && text.at(at).isSpace())
        ++at;
    return at;
}

// How many characters at the end of text could begin tag.
qsizetype partialTagAtEnd(const QString &text, QLatin1String tag)
{
    for (qsizetype length = std::min<qsizetype>(tag.size() - 1, text.size()); length > 0; --length) {
        if (QStringView(text).right(length) == tag.left(length))
            return length;
    }
    return 0;
}

} // namespace

ThinkingSplitter::Parts ThinkingSplitter::feed(const QString &piece)
{
    if (m_state == State::Answer)
        return {QString(), piece};
    m_held += piece;
    Parts parts;
    // Each state hands on to the next with what it has not read.
    while (true) {
        const State before = m_state;
        Parts step;
        switch (m_state) {
        case State::Start:
            step = readStart();
            break;
        case State::Thinking:
            step = readThinking();
            break;
        case State::AfterThinking: {
            m_held.remove(0, leadingWhiteSpace(m_held));
            if (!m_held.isEmpty()) {
                m_state = State::Answer;
                step.answer = std::exchange(m_held, QString());
            }
            break;
        }
        case State::Answer:
            step.answer = std::exchange(m_held, QString());
            break;
        }
        parts.thinking += step.thinking;
        parts.answer += step.answer;
        if (m_state == before)
            return parts;
    }
}

ThinkingSplitter::Parts ThinkingSplitter::readStart()
{
    const qsizetype space = leadingWhiteSpace(m_held);
    const QStringView rest = QStringView(m_held).sliced(space);
    if (rest.startsWith(kOpenTag)) {
        m_state = State::Thinking;
        m_held.remove(0, space + kOpenTag.size());
        return {};
    }
    // White space alone, or the beginning of the tag: wait for more.
    if (kOpenTag.startsWith(rest))
        return {};
    m_state = State::Answer;
    return {QString(), std::exchange(m_held, QString())};
}

ThinkingSplitter::Parts ThinkingSplitter::readThinking()
{
    const qsizetype close = m_held.indexOf(kCloseTag);
    if (close >= 0) {
        Parts parts{m_held.left(close), QString()};
        m_held.remove(0, close + kCloseTag.size());
        m_state = State::AfterThinking;
        return parts;
    }
    const qsizetype partial = partialTagAtEnd(m_held, kCloseTag);
    Parts parts{m_held.left(m_held.size() - partial), QString()};
    m_held.remove(0, m_held.size() - partial);
    return parts;
}

ThinkingSplitter::Parts ThinkingSplitter::finish()
{
    Parts parts;
    if (m_state == State::Thinking)
        parts.thinking = std::exchange(m_held, QString());
    else if (m_state != State::AfterThinking)
        parts.answer = std::exchange(m_held, QString());
    m_held.clear();
    return parts;
}

// SPDX-License-Identifier: MIT
#include "api/SseReader.h"

#include <utility>

QList<QByteArray> SseReader::feed(QByteArrayView piece)
{
    QList<QByteArray> events;
    qsizetype start = 0;
    for (qsizetype i = 0; i < piece.size(); ++i) {
        const char c = piece.at(i);
        if (c != '\r' && c != '\n')
            continue;
        // The LF of a CR LF whose CR ended the previous piece (or came just before) ends no line.
        const bool secondHalf = c == '\n' && m_afterCarriageReturn && i == start && m_line.isEmpty();
        m_afterCarriageReturn = c == '\r';
        if (!secondHalf) {
            m_line.append(piece.sliced(start, i - start));
            takeLine(events);
        }
        start = i + 1;
    }
    if (start < piece.size()) {
        m_afterCarriageReturn = false;
        m_line.append(piece.sliced(start));
    }
    return events;
}

QList<QByteArray> SseReader::finish()
{
    QList<QByteArray> events;
    if (!m_line.isEmpty())
        takeLine(events);
    dispatch(events);
    reset();
    return events;
}

void SseReader::reset()
{
    m_line.clear();
    m_data.clear();
    m_hasData = false;
    m_afterCarriageReturn = false;
}

void SseReader::takeLine(QList<QByteArray> &events)
{
    const QByteArray line = std::exchange(m_line, QByteArray());
    if (line.isEmpty()) {
        dispatch(events);
        return;
    }
    if (line.startsWith(':'))
        return;
    const qsizetype colon = line.indexOf(':');
    const QByteArrayView field = colon < 0 ? QByteArrayView(line) : QByteArrayView(line).first(colon);
    if (field != "data")
        return;
    QByteArrayView value = colon < 0 ? QByteArrayView() : QByteArrayView(line).sliced(colon + 1);
    if (value.startsWith(' '))
        value = value.sliced(1);
    if (m_hasData)
        m_data.append('\n');
    m_data.append(value);
    m_hasData = true;
}

void SseReader::dispatch(QList<QByteArray> &events)
{
    if (m_hasData)
        events.append(std::exchange(m_data, QByteArray()));
    m_hasData = false;
}

// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Turns a byte stream cut at arbitrary places into text, exactly as QString::fromUtf8 reads
// the whole stream at once, wherever the cuts fall. The transport splits where it likes, so a
// character may straddle two pieces: bytes that may still become a character are held back and
// come out with the piece that completes or breaks them. Invalid bytes become U+FFFD one by
// one, and a byte order mark is dropped only at the very start of the stream.
class Utf8StreamDecoder final
{
public:
    QString decode(QByteArrayView piece);
    // The stream has ended: bytes still held are an incomplete character, shown as a whole
    // decode shows them (one U+FFFD per byte) rather than vanishing.
    QString finish();
    void reset();
    // Whether any byte so far was no part of a valid character, and so was shown as U+FFFD.
    bool hadInvalidBytes() const { return m_invalid; }

private:
    QString convert(QByteArrayView bytes);

    QByteArray m_pending;
    bool m_atStart = true;
    bool m_invalid = false;
};

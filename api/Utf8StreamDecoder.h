// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Turns a byte stream cut at arbitrary places into text. The transport splits where it
// likes, so a character may straddle two pieces: its first bytes are held back and come out
// whole with the piece that completes them.
class Utf8StreamDecoder final
{
public:
    QString decode(QByteArrayView piece);
    // Bytes still held when the stream ends are an incomplete character; it comes out as one
    // U+FFFD rather than vanishing.
    QString finish();
    void reset();

private:
    QByteArray m_pending;
};

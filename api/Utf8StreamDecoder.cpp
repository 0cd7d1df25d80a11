// SPDX-License-Identifier: MIT
#include "api/Utf8StreamDecoder.h"

#include <QStringDecoder>

namespace {

// Length of the character a lead byte opens, 0 for a byte that opens none (ASCII, a
// continuation byte, or a byte no valid character starts with).
int sequenceLength(uchar lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Whether byte may follow lead as the second byte of a valid character: the ranges of
// well-formed UTF-8, which leave out overlong forms, surrogates and code points past U+10FFFF.
bool validSecondByte(uchar lead, uchar byte)
{
    switch (lead) {
    case 0xE0:
        return byte >= 0xA0 && byte <= 0xBF;
    case 0xED:
        return byte >= 0x80 && byte <= 0x9F;
    case 0xF0:
        return byte >= 0x90 && byte <= 0xBF;
    case 0xF4:
        return byte >= 0x80 && byte <= 0x8F;
    default:
        return byte >= 0x80 && byte <= 0xBF;
    }
}

// Where the bytes that may still become a character begin; bytes.size() when there are none.
// Such bytes are a lead byte in the last three followed only by fitting continuation bytes, too
// few to end it. Anything else is decided already: a whole decode reads it the same way
// whatever comes next.
qsizetype heldFrom(const QByteArray &bytes)
{
    const qsizetype size = bytes.size();
    for (qsizetype start = qMax<qsizetype>(0, size - 3); start < size; ++start) {
        const auto lead = static_cast<uchar>(bytes.at(start));
        const int length = sequenceLength(lead);
        if (length <= size - start)
            continue;
        bool fits = true;
        for (qsizetype i = start + 1; i < size && fits; ++i) {
            const auto byte = static_cast<uchar>(bytes.at(i));
            fits = i == start + 1 ? validSecondByte(lead, byte) : (byte >= 0x80 && byte <= 0xBF);
        }
        if (fits)
            return start;
    }
    return size;
}

// Whether bytes are whole, valid characters only. QStringDecoder::hasError cannot tell: Qt 6.4
// leaves it unset for some invalid input.
bool wellFormed(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<uchar>(bytes.at(i));
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const int length = sequenceLength(lead);
        if (length == 0 || i + length > bytes.size() || !validSecondByte(lead, static_cast<uchar>(bytes.at(i + 1))))
            return false;
        for (qsizetype k = i + 2; k < i + length; ++k) {
            const auto byte = static_cast<uchar>(bytes.at(k));
            if (byte < 0x80 || byte > 0xBF)
                return false;
        }
        i += length;
    }
    return true;
}

} // namespace

QString Utf8StreamDecoder::decode(QByteArrayView piece)
{
    m_pending.append(piece);
    const qsizetype held = heldFrom(m_pending);
    const QString text = convert(QByteArrayView(m_pending).first(held));
    m_pending.remove(0, held);
    return text;
}

QString Utf8StreamDecoder::finish()
{
    const QString text = convert(m_pending);
    m_pending.clear();
    return text;
}

void Utf8StreamDecoder::reset()
{
    m_pending.clear();
    m_atStart = true;
    m_invalid = false;
}

// Qt's UTF-8 decoder drops a byte order mark at the start of what it is given. That is right
// for the stream's first bytes only: later, U+FEFF is text like any other.
QString Utf8StreamDecoder::convert(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return QString();
    QStringDecoder decoder(QStringDecoder::Utf8,
        m_atStart ? QStringDecoder::Flag::Stateless
                  : QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder(bytes);
    m_atStart = false;
    m_invalid = m_invalid || !wellFormed(bytes);
    return text;
}

// SPDX-License-Identifier: MIT
#include "api/Utf8StreamDecoder.h"

namespace {

// Length of the sequence a UTF-8 lead byte opens; 1 for anything that opens none.
int sequenceLength(uchar lead)
{
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

// Number of bytes at the end that open a character whose remaining bytes have not come yet.
qsizetype incompleteTail(const QByteArray &bytes)
{
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= qMin<qsizetype>(3, size); ++back) {
        const auto byte = static_cast<uchar>(bytes.at(size - back));
        if ((byte & 0xC0) == 0x80)
            continue;
        return sequenceLength(byte) > back ? back : 0;
    }
    return 0;
}

} // namespace

QString Utf8StreamDecoder::decode(QByteArrayView piece)
{
    m_pending.append(piece);
    const qsizetype held = incompleteTail(m_pending);
    const QString text = QString::fromUtf8(m_pending.constData(), m_pending.size() - held);
    m_pending.remove(0, m_pending.size() - held);
    return text;
}

QString Utf8StreamDecoder::finish()
{
    // What is held is always the start of one character, so it stands for one replacement.
    const QString text = m_pending.isEmpty() ? QString() : QString(QChar::ReplacementCharacter);
    m_pending.clear();
    return text;
}

void Utf8StreamDecoder::reset()
{
    m_pending.clear();
}

// SPDX-License-Identifier: MIT
// The streaming UTF-8 decoder against QString::fromUtf8 of the whole input: cut once at every
// place, cut after every byte, and cut where the input's own bytes say, the text is the same.
#include "FuzzCheck.h"
#include "api/Utf8StreamDecoder.h"

#include <QList>

#include <cstdint>

namespace {

QString readInPieces(QByteArrayView stream, const QList<qsizetype> &cuts, bool *invalid)
{
    Utf8StreamDecoder decoder;
    QString text;
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        text += decoder.decode(stream.sliced(from, cut - from));
        from = cut;
    }
    text += decoder.decode(stream.sliced(from));
    text += decoder.finish();
    *invalid = decoder.hadInvalidBytes();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView stream(data, static_cast<qsizetype>(size));
    const QString whole = QString::fromUtf8(stream);
    // Every invalid byte becomes one U+FFFD, and every U+FFFD that was sent as such stays one.
    const bool wholeInvalid = whole.count(QChar(QChar::ReplacementCharacter)) > stream.count("\xEF\xBF\xBD");

    bool invalid = false;
    QList<qsizetype> everyByte;
    QList<qsizetype> chosen;
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        FuzzCheck::requireEqual(readInPieces(stream, {cut}, &invalid), whole, "one cut reads as the whole");
        FuzzCheck::require(invalid == wholeInvalid, "one cut notices invalid bytes as the whole does");
        everyByte.append(cut);
        if (cut < stream.size() && (static_cast<uchar>(stream.at(cut)) ^ cut) % 3 == 0)
            chosen.append(cut);
    }
    FuzzCheck::requireEqual(readInPieces(stream, everyByte, &invalid), whole, "byte by byte reads as the whole");
    FuzzCheck::requireEqual(readInPieces(stream, chosen, &invalid), whole, "chosen cuts read as the whole");
    FuzzCheck::require(invalid == wholeInvalid, "chosen cuts notice invalid bytes as the whole does");
    return 0;
}

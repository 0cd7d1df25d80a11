// SPDX-License-Identifier: MIT
#include "FormDecoding.h"

#include <QStringDecoder>

namespace {

// Splits a form body into fields and decodes names and values. fields() cuts first and decodes
// afterwards, so an encoded "&" or "=" stays part of its value; value() searches that list.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

namespace FormDecoding {

QString decode(QByteArrayView encoded)
{
    QByteArray bytes;
    bytes.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded.at(i);
        if (c == '+') {
            bytes += ' ';
            continue;
        }
        // Both digits must lie inside the text: "%41" becomes "A", while "%4" at the end and "%zz"
        // fall through and keep their "%".
        if (c == '%' && i + 2 < encoded.size()) {
            const int high = hexValue(encoded.at(i + 1));
            const int low = hexValue(encoded.at(i + 2));
            if (high >= 0 && low >= 0) {
                bytes += char(high * 16 + low);
                i += 2;
                continue;
            }
        }
        bytes += c;
    }
    // The URL standard decodes "without BOM": a leading U+FEFF is part of the value.
    // QString::fromUtf8 would drop it.
    QStringDecoder utf8(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return utf8(bytes);
}

QList<QPair<QString, QString>> fields(QByteArrayView body)
{
    QList<QPair<QString, QString>> result;
    qsizetype start = 0;
    // With start equal to the size there is one last, empty piece, which is skipped; so an empty
    // body gives an empty list.
    while (start <= body.size()) {
        qsizetype end = body.indexOf('&', start);
        if (end < 0)
            end = body.size();
        const QByteArrayView piece = body.sliced(start, end - start);
        if (!piece.isEmpty()) {
            const qsizetype equals = piece.indexOf('=');
            if (equals < 0)
                result.append({decode(piece), QString()});
            else
                result.append({decode(piece.first(equals)), decode(piece.sliced(equals + 1))});
        }
        start = end + 1;
    }
    return result;
}

QString value(QByteArrayView body, const QString &name)
{
    for (const auto &field : fields(body)) {
        // A field without "=" has a null value, turned into an empty one here so that null means
        // only that the field is absent.
        if (field.first == name)
            return field.second.isNull() ? QStringLiteral("") : field.second;
    }
    return {};
}

} // namespace FormDecoding

// SPDX-License-Identifier: MIT
#include "api/FormEncoding.h"

#include <QString>

namespace {

// Browsers send a lone surrogate as U+FFFD; QString::toUtf8 would write "?", a character
// the user never had.
QByteArray utf8Of(QStringView text)
{
    if (text.isValidUtf16())
        return text.toUtf8();
    QString repaired;
    repaired.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            repaired += c;
            repaired += text.at(++i);
        } else {
            repaired += c.isSurrogate() ? QChar(QChar::ReplacementCharacter) : c;
        }
    }
    return repaired.toUtf8();
}

} // namespace

namespace FormEncoding {

QByteArray encode(QStringView text)
{
    // toPercentEncoding keeps A-Z a-z 0-9 - . _ ~ as they are; the form encoding keeps "*" too
    // and encodes "~". The blank is kept raw here only to become "+" below: a "+" of the text
    // is already "%2B" by then.
    QByteArray encoded = utf8Of(text).toPercentEncoding(QByteArrayLiteral(" *"), QByteArrayLiteral("~"));
    encoded.replace(' ', '+');
    return encoded;
}

QByteArray field(QStringView name, QStringView value)
{
    return encode(name) + '=' + encode(value);
}

} // namespace FormEncoding

// SPDX-License-Identifier: MIT
// The request body's form encoding read back by the local service's form decoder, written
// apart from it: any text comes back as it went, lone surrogates as U+FFFD (what browsers
// send for them), and the encoding holds only the bytes the form encoding allows.
#include "FormDecoding.h"
#include "FuzzCheck.h"
#include "api/FormEncoding.h"

#include <cctype>
#include <cstdint>
#include <cstring>

namespace {

// The text a form decoder must give back: a lone surrogate cannot travel as UTF-8.
QString sendable(const QString &text)
{
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            result += c;
            result += text.at(++i);
        } else {
            result += c.isSurrogate() ? QChar(QChar::ReplacementCharacter) : c;
        }
    }
    return result;
}

bool onlyFormBytes(const QByteArray &encoded)
{
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded.at(i);
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*'
            || c == '-' || c == '.' || c == '_' || c == '+';
        if (kept)
            continue;
        if (c != '%' || i + 2 >= encoded.size() || !std::isxdigit(static_cast<uchar>(encoded.at(i + 1)))
            || !std::isxdigit(static_cast<uchar>(encoded.at(i + 2))))
            return false;
        i += 2;
    }
    return true;
}

void roundTrip(const QString &text)
{
    const QByteArray encoded = FormEncoding::encode(text);
    FuzzCheck::require(onlyFormBytes(encoded), "the encoding holds only unreserved bytes, '+' and %XX");
    FuzzCheck::requireEqual(FormDecoding::decode(encoded), sendable(text), "decode(encode(text)) is the text");
    const QByteArray body = FormEncoding::field(u"body", text);
    FuzzCheck::requireEqual(
        FormDecoding::value(body, QStringLiteral("body")), sendable(text), "the body field reads back whole");
    FuzzCheck::require(FormDecoding::fields(body).size() == 1, "one field is one field");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The bytes as UTF-16 code units reach every QString, lone surrogates included; as UTF-8
    // they reach the texts a user can type.
    QString units(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
    std::memcpy(units.data(), data, size / 2 * 2);
    roundTrip(units);
    roundTrip(QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    return 0;
}

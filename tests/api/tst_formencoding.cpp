// SPDX-License-Identifier: MIT
// The request body's form encoding, and the local service's form decoder that the request
// tests read it back with. The two are written apart, so each checks the other.
#include "api/FormEncoding.h"

#include "FormDecoding.h"

#include <QTest>

// Compares FormEncoding with fixed byte strings and with a rule spelled out per character, and
// FormDecoding with inputs the encoder would not write, such as broken escapes. The _data()
// functions fill the rows that Qt Test passes one by one to the function of the same name.
// encode() and everyCodePointRoundTrips() also take the encoded form back through the decoder. No
// state is kept between tests, so they run in any order.
class TestFormEncoding final : public QObject
{
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void everyAsciiCharacter();
    void everyCodePointRoundTrips();
    void loneSurrogateBecomesReplacementCharacter();
    void decode_data();
    void decode();
    void fields_data();
    void fields();
};

void TestFormEncoding::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("encoded");

    QTest::newRow("C++") << QStringLiteral("C++") << QByteArray("C%2B%2B");
    QTest::newRow("1 + 1 = 2") << QStringLiteral("1 + 1 = 2") << QByteArray("1+%2B+1+%3D+2");
    QTest::newRow("a&b=c") << QStringLiteral("a&b=c") << QByteArray("a%26b%3Dc");
    QTest::newRow("100%") << QStringLiteral("100%") << QByteArray("100%25");
    // The text already looks like an escape. Its percent sign becomes %25, so one decoding gives
    // back "%41" and not "A".
    QTest::newRow("%41") << QStringLiteral("%41") << QByteArray("%2541");
    QTest::newRow("blanks") << QStringLiteral("  two  blanks ") << QByteArray("++two++blanks+");
    QTest::newRow("CR LF") << QStringLiteral("one\r\ntwo") << QByteArray("one%0D%0Atwo");
    QTest::newRow("tab") << QStringLiteral("a\tb") << QByteArray("a%09b");
    QTest::newRow("kept as they are") << QStringLiteral("AZaz09*-._") << QByteArray("AZaz09*-._");
    // QUrl::toPercentEncoding() would leave the tilde alone; this encoding keeps only *, -, . and
    // _ besides letters and digits.
    QTest::newRow("tilde") << QStringLiteral("~") << QByteArray("%7E");
    QTest::newRow("non-ASCII") << QStringLiteral("caf\u00E9 Gr\u00FC\u00DFe")
                               << QByteArray("caf%C3%A9+Gr%C3%BC%C3%9Fe");
    // Each character is a surrogate pair in the QString. The two halves must be joined before the
    // UTF-8 step: U+1F375 gives the four bytes F0 9F 8D B5, not three bytes for each half.
    QTest::newRow("emoji") << QStringLiteral("\U0001F375\U0001F44D\U0001F3FD")
                           << QByteArray("%F0%9F%8D%B5%F0%9F%91%8D%F0%9F%8F%BD");
    // A string of length one, not an empty one: code that stopped at a zero terminator would
    // return nothing.
    QTest::newRow("NUL") << QString(QChar(0)) << QByteArray("%00");
    QTest::newRow("leading byte order mark") << QStringLiteral("\uFEFFa") << QByteArray("%EF%BB%BFa");
    QTest::newRow("empty") << QStringLiteral("") << QByteArray("");
    QTest::newRow("null") << QString() << QByteArray("");
}

void TestFormEncoding::encode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, encoded);

    QCOMPARE(FormEncoding::encode(text), encoded);
    QCOMPARE(FormEncoding::field(u"body", text), "body=" + encoded);
    QCOMPARE(FormDecoding::decode(encoded), text);
    QCOMPARE(FormDecoding::value("body=" + encoded, QStringLiteral("body")), text);
}

// The rule itself, character by character: kept, "+" for the blank, or "%" and two upper-case
// hex digits.
void TestFormEncoding::everyAsciiCharacter()
{
    for (int c = 0; c < 0x80; ++c) {
        const QByteArray encoded = FormEncoding::encode(QString(QChar(c)));
        // Slash, 0x2F, gives "2f", then "2F" and "%2F". Tab, 9, gives one digit, which
        // rightJustified() pads to "09".
        QByteArray expected;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-'
            || c == '.' || c == '_')
            expected = QByteArray(1, char(c));
        else if (c == ' ')
            expected = "+";
        else
            expected = '%' + QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
        QVERIFY2(encoded == expected,
            qPrintable(QStringLiteral("U+%1: %2").arg(c, 4, 16, QLatin1Char('0')).arg(QString::fromLatin1(encoded))));
    }
}

void TestFormEncoding::everyCodePointRoundTrips()
{
    QString text;
    // Surrogates are no characters of their own and are left out, so 0x110000 - 0x800 = 1,112,064
    // code points go into one string.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c < 0xD800 || c > 0xDFFF)
            text += QString::fromUcs4(&c, 1);
    }
    const QByteArray encoded = FormEncoding::encode(text);
    // Nothing a decoder could mistake for a delimiter or take as it stands.
    for (const char c : encoded)
        QVERIFY2(QByteArrayView("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789*-._+%").contains(c),
            QByteArray(1, c).toHex().constData());
    QCOMPARE(FormDecoding::decode(encoded), text);
}

void TestFormEncoding::loneSurrogateBecomesReplacementCharacter()
{
    // D83C and DF75 form U+1F375 only in this order: 0x10000 + 0x3C * 0x400 + 0x375. Low before
    // high stays two lone halves.
    const QChar high(0xD83C);
    const QChar low(0xDF75);
    const QString text = QStringLiteral("a") + high + QStringLiteral("b") + low + high + low + low;
    // "a", U+FFFD, "b", U+FFFD, the pair as U+1F375, U+FFFD.
    QCOMPARE(FormEncoding::encode(text), QByteArray("a%EF%BF%BDb%EF%BF%BD%F0%9F%8D%B5%EF%BF%BD"));
    // Here the string ends right after a high half, where looking at the next unit would run past
    // the end.
    QCOMPARE(FormEncoding::encode(QString(high)), QByteArray("%EF%BF%BD"));
}

void TestFormEncoding::decode_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QString>("text");

    QTest::newRow("plus is a blank") << QByteArray("a+b") << QStringLiteral("a b");
    QTest::newRow("encoded plus") << QByteArray("a%2Bb") << QStringLiteral("a+b");
    QTest::newRow("decoded once") << QByteArray("%2541") << QStringLiteral("%41");
    QTest::newRow("lower-case hex") << QByteArray("%c3%a9") << QStringLiteral("\u00E9");
    // An escape needs two hex digits; without them the percent sign stays as text. The next two
    // rows put the end of the input where a digit is expected.
    QTest::newRow("percent without hex stays") << QByteArray("100%zz") << QStringLiteral("100%zz");
    QTest::newRow("percent at the end stays") << QByteArray("5%") << QStringLiteral("5%");
    QTest::newRow("one hex digit at the end stays") << QByteArray("5%4") << QStringLiteral("5%4");
    QTest::newRow("raw UTF-8") << QByteArray("caf\xC3\xA9") << QStringLiteral("caf\u00E9");
    // The escape itself is valid, but the byte FF occurs nowhere in UTF-8, so it turns into U+FFFD
    // while its neighbours survive.
    QTest::newRow("broken UTF-8") << QByteArray("a%FFb") << QStringLiteral("a\uFFFDb");
    QTest::newRow("leading byte order mark kept") << QByteArray("%EF%BB%BF%EF%BF%BF") << QStringLiteral("\uFEFF\uFFFF");
}

void TestFormEncoding::decode()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QString, text);
    QCOMPARE(FormDecoding::decode(encoded), text);
}

void TestFormEncoding::fields_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("pairs"); // name, value, name, value, ...
    QTest::addColumn<QString>("bodyValue");

    QTest::newRow("one field") << QByteArray("body=Hi") << QStringList{"body", "Hi"} << QStringLiteral("Hi");
    QTest::newRow("empty value") << QByteArray("body=") << QStringList{"body", ""} << QStringLiteral("");
    QTest::newRow("name alone") << QByteArray("body") << QStringList{"body", ""} << QStringLiteral("");
    // Splitting at "&" gives five pieces, three of them empty; only a=1 and body=x count as
    // fields.
    QTest::newRow("empty pieces skipped")
        << QByteArray("&a=1&&body=x&") << QStringList{"a", "1", "body", "x"} << QStringLiteral("x");
    QTest::newRow("first of repeated names")
        << QByteArray("body=one&body=two") << QStringList{"body", "one", "body", "two"} << QStringLiteral("one");
    // Only the first equals sign separates name and value.
    QTest::newRow("equals sign in the value")
        << QByteArray("body=a=b") << QStringList{"body", "a=b"} << QStringLiteral("a=b");
    // Names are decoded before they are compared: %64 is "d".
    QTest::newRow("encoded name") << QByteArray("bo%64y=z") << QStringList{"body", "z"} << QStringLiteral("z");
    // A missing field gives a null string, whereas "body=" and "body" give an empty one that is
    // not null.
    QTest::newRow("no such field") << QByteArray("text=z") << QStringList{"text", "z"} << QString();
    QTest::newRow("empty body") << QByteArray() << QStringList() << QString();
}

void TestFormEncoding::fields()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, pairs);
    QFETCH(QString, bodyValue);

    QStringList flat;
    for (const auto &field : FormDecoding::fields(body))
        flat << field.first << field.second;
    QCOMPARE(flat, pairs);
    const QString value = FormDecoding::value(body, QStringLiteral("body"));
    QCOMPARE(value, bodyValue);
    // QCOMPARE takes null and empty strings as equal, so the difference needs a check of its own.
    QCOMPARE(value.isNull(), bodyValue.isNull());
}

QTEST_GUILESS_MAIN(TestFormEncoding)
#include "tst_formencoding.moc"

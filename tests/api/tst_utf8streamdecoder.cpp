// SPDX-License-Identifier: MIT
#include "api/Utf8StreamDecoder.h"

#include <QTest>

// Checks a UTF-8 decoder that takes a stream in pieces and holds back a character cut off at the
// end of a piece until the next one arrives. The first table fixes what each call to decode()
// returns and what finish() adds. The second compares cut streams with one QString::fromUtf8 call
// over the whole, so Qt's own replacement rules are the measure. The rest covers the flag for
// invalid input and reset(), which must clear both that flag and the held bytes.
class TestUtf8StreamDecoder final : public QObject
{
    Q_OBJECT

private slots:
    void pieces_data();
    void pieces();
    void everyCutReadsAsTheWholeStream_data();
    void everyCutReadsAsTheWholeStream();
    void invalidBytesAreNoticed_data();
    void invalidBytesAreNoticed();
    void resetDropsHeldBytes();
};

void TestUtf8StreamDecoder::pieces_data()
{
    // One text is expected for each piece, so a row also fixes when text appears, not just what it
    // adds up to; "end" is what finish() still releases.
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("end");

    const QString replacement(QChar::ReplacementCharacter);
    QTest::newRow("ASCII") << QList<QByteArray>{"ab", "cd"} << QStringList{"ab", "cd"} << QString();
    QTest::newRow("whole characters") << QList<QByteArray>{"caf\xC3\xA9", "\xE2\x82\xAC"}
                                      << QStringList{QStringLiteral("caf\u00E9"), QStringLiteral("\u20AC")}
                                      << QString();
    QTest::newRow("two-byte character split")
        << QList<QByteArray>{"caf\xC3", "\xA9!"} << QStringList{"caf", QStringLiteral("\u00E9!")} << QString();
    // E2 82 may still become a character, so the first call returns nothing and the second returns
    // the whole euro sign.
    QTest::newRow("three-byte character split after two")
        << QList<QByteArray>{"\xE2\x82", "\xAC"} << QStringList{"", QStringLiteral("\u20AC")} << QString();
    QTest::newRow("four-byte character over three pieces")
        << QList<QByteArray>{"a\xF0\x9F", "\x8D", "\xB5z"} << QStringList{"a", "", QStringLiteral("\U0001F375z")}
        << QString();
    // A whole decode shows each byte of a character cut short as one U+FFFD.
    QTest::newRow("incomplete character at the end")
        << QList<QByteArray>{"ab\xE2\x82"} << QStringList{"ab"} << replacement + replacement;
    // After F0 a valid second byte lies between 90 and BF. 80 rules that out, so both bytes are
    // shown at once instead of waiting for "b".
    QTest::newRow("bytes no character can begin with are not held")
        << QList<QByteArray>{"a\xF0\x80", "b"} << QStringList{"a" + replacement + replacement, "b"} << QString();
    QTest::newRow("impossible start held to the end")
        << QList<QByteArray>{"\xF0\x80"} << QStringList{replacement + replacement} << QString();
    // The mark is recognised although it is complete only in the second piece. The first call must
    // return nothing, since EF BB could also begin ordinary text.
    QTest::newRow("byte order mark at the start of the stream is dropped")
        << QList<QByteArray>{"\xEF\xBB", "\xBFok"} << QStringList{"", "ok"} << QString();
    // Being first in a piece is not enough: once "a" has been read, the stream has begun and both
    // marks are kept as U+FEFF.
    QTest::newRow("byte order mark opening a later piece is text")
        << QList<QByteArray>{"a", "\xEF\xBB\xBF\xEF\xBB\xBF"} << QStringList{"a", QStringLiteral("\uFEFF\uFEFF")}
        << QString();
    // The literal is split before "b" because a hex escape takes in every hex digit that follows;
    // "\xBFb" would be read as one number.
    QTest::newRow("byte order mark completed in a later piece is text") << QList<QByteArray>{"a\xEF",
        "\xBB\xBF"
        "b"} << QStringList{"a", QStringLiteral("\uFEFFb")} << QString();
    QTest::newRow("invalid byte in the middle") << QList<QByteArray>{"a\xFF"
                                                                     "b"}
                                                << QStringList{"a" + replacement + "b"} << QString();
    QTest::newRow("invalid byte at the end")
        << QList<QByteArray>{"a\xFF"} << QStringList{"a" + replacement} << QString();
    QTest::newRow("stray continuation bytes")
        << QList<QByteArray>{"\x80\x80\x80", "x"} << QStringList{QString::fromUtf8("\x80\x80\x80"), "x"} << QString();
    // An empty piece neither flushes nor drops the held C3, which A9 completes two calls later.
    QTest::newRow("empty pieces") << QList<QByteArray>{"", "\xC3", "", "\xA9"}
                                  << QStringList{"", "", "", QStringLiteral("\u00E9")} << QString();
}

void TestUtf8StreamDecoder::pieces()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QStringList, texts);
    QFETCH(QString, end);

    Utf8StreamDecoder decoder;
    QStringList decoded;
    for (const QByteArray &piece : pieces)
        decoded << decoder.decode(piece);
    QCOMPARE(decoded, texts);
    QCOMPARE(decoder.finish(), end);
    // The first finish() has released whatever was held, so a second one has nothing to add.
    QCOMPARE(decoder.finish(), QString());
}

void TestUtf8StreamDecoder::everyCutReadsAsTheWholeStream_data()
{
    QTest::addColumn<QByteArray>("stream");

    QTest::newRow("mixed text") << QByteArray("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8D\xB5 ok");
    // In order: overlong two-byte and three-byte forms, the surrogate U+D800, and a value above
    // U+10FFFF. Their lead bytes differ in which second byte they accept, so a cut after the lead
    // byte tests what may be held.
    QTest::newRow("overlong and surrogate forms") << QByteArray("\xC0\x80\xE0\x80\x80\xED\xA0\x80\xF4\x90\x80\x80");
    // Each cut-off character is followed by something different: a letter, a whole character, a
    // letter after an impossible start, and the end of the stream.
    QTest::newRow("truncated characters between whole ones") << QByteArray("\xF0\x9F\x8D"
                                                                           "a\xE2\x82"
                                                                           "\xC3\xA9\xF0\x80"
                                                                           "b\xF0\x9F");
    // The first mark is dropped, the second and third are text, and the last is cut short, so
    // finish() has to deal with it.
    QTest::newRow("byte order marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx\xEF\xBB\xBF\xEF\xBB");
    QTest::newRow("stray and impossible bytes") << QByteArray("\x80\xBF\xF5\xFF\xFE\xC1\xBF");
}

// The stream as one piece, cut once anywhere and cut after every byte: always what
// QString::fromUtf8 makes of the whole.
void TestUtf8StreamDecoder::everyCutReadsAsTheWholeStream()
{
    QFETCH(QByteArray, stream);

    const QString whole = QString::fromUtf8(stream);
    // Cuts are offsets into the stream in ascending order; each piece runs from the previous cut
    // to the next, and the remainder follows. For a two-byte stream, cuts 0, 1, 2 give an empty
    // piece, the first byte, the second byte and another empty piece.
    const auto readInPieces = [&stream](const QList<qsizetype> &cuts) {
        Utf8StreamDecoder decoder;
        QString text;
        qsizetype from = 0;
        for (const qsizetype cut : cuts) {
            text += decoder.decode(QByteArrayView(stream).sliced(from, cut - from));
            from = cut;
        }
        text += decoder.decode(QByteArrayView(stream).sliced(from));
        return text + decoder.finish();
    };
    QList<qsizetype> everyByte;
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        QCOMPARE(readInPieces({cut}), whole);
        // Collects the cuts for the last check, with 0 and size() among them, so that run also
        // begins and ends on an empty piece.
        everyByte.append(cut);
    }
    QCOMPARE(readInPieces(everyByte), whole);
}

void TestUtf8StreamDecoder::invalidBytesAreNoticed_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<bool>("invalid");

    // EF BF BD is U+FFFD properly encoded. The input is valid, so the flag cannot be derived from
    // finding U+FFFD in the output.
    QTest::newRow("valid text") << QList<QByteArray>{"caf\xC3", "\xA9 \xEF\xBF\xBD"} << false;
    QTest::newRow("invalid byte") << QList<QByteArray>{"ok", "\xFF"} << true;
    // QStringDecoder::hasError misses these.
    QTest::newRow("stray and impossible bytes") << QList<QByteArray>{"\x80\xBF\xFE\xFF\xC1\xF5"} << true;
    QTest::newRow("character cut short at the end") << QList<QByteArray>{"caf\xC3"} << true;
    // E2 82 is fine when it arrives and becomes invalid through the "x" in the next piece.
    QTest::newRow("character broken by the next piece") << QList<QByteArray>{"\xE2\x82", "x"} << true;
}

void TestUtf8StreamDecoder::invalidBytesAreNoticed()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(bool, invalid);

    Utf8StreamDecoder decoder;
    for (const QByteArray &piece : pieces)
        decoder.decode(piece);
    // Needed before the flag is read: a lone C3 at the end counts as invalid once no more bytes
    // can follow.
    decoder.finish();
    QCOMPARE(decoder.hadInvalidBytes(), invalid);
    decoder.reset();
    QCOMPARE(decoder.hadInvalidBytes(), false);
}

void TestUtf8StreamDecoder::resetDropsHeldBytes()
{
    Utf8StreamDecoder decoder;
    QCOMPARE(decoder.decode("x\xC3"), QStringLiteral("x"));
    decoder.reset();
    // If C3 were still held, A9 would complete it to "é"; alone it is a stray continuation byte.
    QCOMPARE(decoder.decode("\xA9"), QString(QChar::ReplacementCharacter));
    QCOMPARE(decoder.finish(), QString());
}

QTEST_GUILESS_MAIN(TestUtf8StreamDecoder)
#include "tst_utf8streamdecoder.moc"

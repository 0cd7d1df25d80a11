// SPDX-License-Identifier: MIT
#include "api/Utf8StreamDecoder.h"

#include <QTest>

class TestUtf8StreamDecoder final : public QObject
{
    Q_OBJECT

private slots:
    void pieces_data();
    void pieces();
    void resetDropsHeldBytes();
};

void TestUtf8StreamDecoder::pieces_data()
{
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
    QTest::newRow("three-byte character split after two")
        << QList<QByteArray>{"\xE2\x82", "\xAC"} << QStringList{"", QStringLiteral("\u20AC")} << QString();
    QTest::newRow("four-byte character over three pieces")
        << QList<QByteArray>{"a\xF0\x9F", "\x8D", "\xB5z"} << QStringList{"a", "", QStringLiteral("\U0001F375z")}
        << QString();
    QTest::newRow("incomplete character at the end")
        << QList<QByteArray>{"ab\xE2\x82"} << QStringList{"ab"} << replacement;
    QTest::newRow("invalid byte in the middle") << QList<QByteArray>{"a\xFF"
                                                                     "b"}
                                                << QStringList{"a" + replacement + "b"} << QString();
    QTest::newRow("invalid byte at the end")
        << QList<QByteArray>{"a\xFF"} << QStringList{"a" + replacement} << QString();
    QTest::newRow("stray continuation bytes")
        << QList<QByteArray>{"\x80\x80\x80", "x"} << QStringList{QString::fromUtf8("\x80\x80\x80"), "x"} << QString();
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
    QCOMPARE(decoder.finish(), QString());
}

void TestUtf8StreamDecoder::resetDropsHeldBytes()
{
    Utf8StreamDecoder decoder;
    QCOMPARE(decoder.decode("x\xC3"), QStringLiteral("x"));
    decoder.reset();
    QCOMPARE(decoder.decode("\xA9"), QString(QChar::ReplacementCharacter));
    QCOMPARE(decoder.finish(), QString());
}

QTEST_GUILESS_MAIN(TestUtf8StreamDecoder)
#include "tst_utf8streamdecoder.moc"

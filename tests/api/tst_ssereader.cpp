// SPDX-License-Identifier: MIT
#include "api/SseReader.h"

#include <QTest>

namespace {

// A chat-completions stream as hosted services send it: a comment, role first, content in
// deltas (one holding a character of four UTF-8 bytes), a finish reason, then [DONE].
const QByteArray kRecorded = ": keep-alive\n\n"
                             R"(data: {"choices":[{"delta":{"role":"assistant"}}]})"
                             "\n\n"
                             R"(data: {"choices":[{"delta":{"content":"Hel"}}]})"
                             "\n\n"
                             "data: {\"choices\":[{\"delta\":{\"content\":\"lo \xF0\x9F\x8D\xB5\"}}]}\n\n"
                             R"(data: {"choices":[{"delta":{},"finish_reason":"stop"}]})"
                             "\n\n"
                             "data: [DONE]\n\n";

// What the reader must hand back for the stream above: the bytes after "data: " of each event,
// unparsed. The comment leaves no entry, while [DONE] comes back like any other event, so spotting
// the end of the answer is left to the caller.
const QList<QByteArray> kRecordedEvents{
    R"({"choices":[{"delta":{"role":"assistant"}}]})",
    R"({"choices":[{"delta":{"content":"Hel"}}]})",
    "{\"choices\":[{\"delta\":{\"content\":\"lo \xF0\x9F\x8D\xB5\"}}]}",
    R"({"choices":[{"delta":{},"finish_reason":"stop"}]})",
    "[DONE]",
};

// Feeds the pieces in order and ends with finish(), so an event still open at the end counts too.
// The result is one flat list: which call returned an event is lost here, and
// eventsComeAsSoonAsTheirBlankLine() checks that instead.
QList<QByteArray> readAll(SseReader &reader, const QList<QByteArray> &pieces)
{
    QList<QByteArray> events;
    for (const QByteArray &piece : pieces)
        events += reader.feed(piece);
    events += reader.finish();
    return events;
}

} // namespace

// Small hand-written streams pin down the line and field rules; the recorded stream then shows
// that the place of a cut changes nothing. State carried between pieces lives in the reader, so
// each row and each cut gets a fresh one.
class TestSseReader final : public QObject
{
    Q_OBJECT

private slots:
    void stream_data();
    void stream();
    void everyCutOfARecordedStream_data();
    void everyCutOfARecordedStream();
    void byteByByte();
    void eventsComeAsSoonAsTheirBlankLine();
};

void TestSseReader::stream_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QList<QByteArray>>("events");

    QTest::newRow("LF") << QList<QByteArray>{"data: a\n\ndata: b\n\n"} << QList<QByteArray>{"a", "b"};
    QTest::newRow("CR LF") << QList<QByteArray>{"data: a\r\n\r\ndata: b\r\n\r\n"} << QList<QByteArray>{"a", "b"};
    QTest::newRow("CR alone") << QList<QByteArray>{"data: a\r\rdata: b\r\r"} << QList<QByteArray>{"a", "b"};
    // The first LF belongs to the CR that ended the piece before. The next CR makes the blank
    // line, and the last LF completes that pair: one event in all.
    QTest::newRow("CR LF split between pieces")
        << QList<QByteArray>{"data: a\r", "\n\r", "\n"} << QList<QByteArray>{"a"};
    QTest::newRow("CR then CR LF is two line ends")
        << QList<QByteArray>{"data: a\r\r\ndata: b\n\n"} << QList<QByteArray>{"a", "b"};
    // A comment line is not a blank line: ": inside" stands between the data and its end without
    // closing the event.
    QTest::newRow("comments and blank keep-alives")
        << QList<QByteArray>{": ping\n\n\n\n:\ndata: x\n: inside\n\n"} << QList<QByteArray>{"x"};
    // A line holding just "data" counts as a data line with an empty value. Joining "one", "two"
    // and "" with LF gives the trailing LF.
    QTest::newRow("several data lines join with LF")
        << QList<QByteArray>{"data: one\ndata:two\ndata\n\n"} << QList<QByteArray>{"one\ntwo\n"};
    QTest::newRow("only one leading blank is dropped")
        << QList<QByteArray>{"data:  two\n\n"} << QList<QByteArray>{" two"};
    QTest::newRow("other fields are skipped")
        << QList<QByteArray>{"event: delta\nid: 7\nretry: 10\ndata: x\n\n"} << QList<QByteArray>{"x"};
    QTest::newRow("field names are exact")
        << QList<QByteArray>{"Data: x\ndata : y\ndatax: z\n\n"} << QList<QByteArray>{};
    QTest::newRow("event without data is not handed back")
        << QList<QByteArray>{"event: ping\n\n"} << QList<QByteArray>{};
    // Unlike the row before, this gives a list with one empty entry. Whether an event exists
    // depends on a data line having been seen, not on the collected data being non-empty.
    QTest::newRow("empty data is an event") << QList<QByteArray>{"data:\n\n"} << QList<QByteArray>{""};
    QTest::newRow("DONE in its own piece")
        << QList<QByteArray>{"data: x\n\n", "data: [DONE]", "\n\n"} << QList<QByteArray>{"x", "[DONE]"};
    // The event stream standard discards an event that lacks its blank line; this reader returns
    // it from finish(), so the tail of an answer is not lost.
    QTest::newRow("stream ends without the blank line")
        << QList<QByteArray>{"data: x\n\ndata: y\n"} << QList<QByteArray>{"x", "y"};
    QTest::newRow("stream ends inside a line")
        << QList<QByteArray>{"data: x\n\ndata: {\"cho"} << QList<QByteArray>{"x", "{\"cho"};
    QTest::newRow("nothing") << QList<QByteArray>{} << QList<QByteArray>{};
    QTest::newRow("invalid UTF-8 passes through as bytes")
        << QList<QByteArray>{"data: \xFF\xC3", "\n\n"} << QList<QByteArray>{"\xFF\xC3"};
}

void TestSseReader::stream()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QList<QByteArray>, events);
    SseReader reader;
    QCOMPARE(readAll(reader, pieces), events);
}

void TestSseReader::everyCutOfARecordedStream_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::newRow("LF") << kRecorded;
    // The copy is needed because replace() changes the array in place. No payload holds a line
    // end, so both rows share kRecordedEvents.
    QTest::newRow("CR LF") << QByteArray(kRecorded).replace("\n", "\r\n");
}

// The transport may cut anywhere, also between the two bytes of a CR LF or inside a character.
void TestSseReader::everyCutOfARecordedStream()
{
    QFETCH(QByteArray, stream);
    // Both ends are included: cuts at 0 and at size() make one piece empty, which must change
    // nothing.
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        SseReader reader;
        const QList<QByteArray> events = readAll(reader, {stream.first(cut), stream.sliced(cut)});
        QVERIFY2(events == kRecordedEvents, qPrintable(QStringLiteral("cut at %1").arg(cut)));
    }
}

void TestSseReader::byteByByte()
{
    QList<QByteArray> pieces;
    const QByteArray stream = QByteArray(kRecorded).replace("\n", "\r\n");
    // With CR LF line ends, every pair is split between two calls to feed().
    for (char c : stream)
        pieces.append(QByteArray(1, c));
    SseReader reader;
    QCOMPARE(readAll(reader, pieces), kRecordedEvents);
}

void TestSseReader::eventsComeAsSoonAsTheirBlankLine()
{
    SseReader reader;
    QCOMPARE(reader.feed("data: a\n"), QList<QByteArray>{});
    // The LF completes the blank line and releases "a" at once; "data: b" stays behind as an
    // unfinished line.
    QCOMPARE(reader.feed("\ndata: b"), QList<QByteArray>{"a"});
    reader.reset();
    // Had reset() kept "data: b", these two line ends would complete it and return "b".
    QCOMPARE(reader.feed("\n\n"), QList<QByteArray>{});
    QCOMPARE(reader.finish(), QList<QByteArray>{});
}

QTEST_GUILESS_MAIN(TestSseReader)
#include "tst_ssereader.moc"

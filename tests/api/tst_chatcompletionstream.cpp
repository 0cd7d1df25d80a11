// SPDX-License-Identifier: MIT
// The chat-completions body as the client reads it, above the Server-Sent Events reader:
// which text each stream yields, and whether it says the answer is whole.
#include "ThinkingStreams.h"
#include "api/ChatCompletionStream.h"

#include <QTest>

namespace {

// A stream as hosted services send it: a comment, the role, content in deltas (one holding a
// character of four UTF-8 bytes, one holding nothing), a finish reason, a usage report with no
// choices, then [DONE].
const QByteArray kRecorded
    = ": OPENROUTER PROCESSING\n\n"
      R"(data: {"id":"chatcmpl-9x","object":"chat.completion.chunk","choices":[{"index":0,"delta":{"role":"assistant","content":""},"finish_reason":null}]})"
      "\n\n"
      R"(data: {"id":"chatcmpl-9x","choices":[{"index":0,"delta":{"content":"Caf\u00e9 "},"finish_reason":null}]})"
      "\n\n"
      "data: {\"id\":\"chatcmpl-9x\",\"choices\":[{\"index\":0,\"delta\":{\"content\":\"au lait \xF0\x9F\x8D\xB5\\n\"},"
      "\"finish_reason\":null}]}\n\n"
      R"(data: {"id":"chatcmpl-9x","choices":[{"index":0,"delta":{},"finish_reason":null}]})"
      "\n\n"
      R"(data: {"id":"chatcmpl-9x","choices":[{"index":0,"delta":{"content":"ready."},"finish_reason":"stop"}]})"
      "\n\n"
      R"(data: {"id":"chatcmpl-9x","choices":[],"usage":{"prompt_tokens":9,"completion_tokens":6}})"
      "\n\n"
      "data: [DONE]\n\n";
const QString kRecordedText = QStringLiteral("Café au lait 🍵\nready.");

struct Outcome
{
    QString text;
    bool complete = false;
    bool failed = false;
    QString errorMessage;
    QString completionId;
};

Outcome readAll(const QList<QByteArray> &pieces)
{
    ChatCompletionStream stream;
    Outcome outcome;
    for (const QByteArray &piece : pieces)
        outcome.text += stream.feed(piece);
    outcome.text += stream.finish();
    outcome.complete = stream.isComplete();
    outcome.failed = stream.hasFailed();
    outcome.errorMessage = stream.errorMessage();
    outcome.completionId = stream.completionId();
    return outcome;
}

QByteArray sseEvent(const QByteArray &json)
{
    return "data: " + json + "\n\n";
}

QByteArray delta(const QByteArray &content)
{
    return sseEvent(R"({"choices":[{"index":0,"delta":{"content":")" + content + R"("},"finish_reason":null}]})");
}

const QByteArray kStop = sseEvent(R"({"choices":[{"index":0,"delta":{},"finish_reason":"stop"}]})");
const QByteArray kDone = "data: [DONE]\n\n";

} // namespace

class TestChatCompletionStream final : public QObject
{
    Q_OBJECT

private slots:
    void body_data();
    void body();
    void everyCutOfARecordedStream_data();
    void everyCutOfARecordedStream();
    void byteByByte();
    void textComesAsSoonAsItsEvent();
    void surrogatePairComesWhole();
    void nothingIsReadAfterAnError();
    void endings_data();
    void endings();
    void thinkingApartAtEveryCut_data();
    void thinkingApartAtEveryCut();
    void thinkingComesBeforeTheAnswer();
};

void TestChatCompletionStream::body_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("errorMessage");

    QTest::newRow("recorded stream") << QList<QByteArray>{kRecorded} << kRecordedText << true << false << "";
    QTest::newRow("CR LF") << QList<QByteArray>{QByteArray(kRecorded).replace("\n", "\r\n")} << kRecordedText << true
                           << false << "";
    QTest::newRow("comments and blank keep-alives")
        << QList<QByteArray>{": ping\n\n\n\n", delta("a"), ":\n\n", delta("b"), kDone} << "ab" << true << false << "";
    QTest::newRow("[DONE] in its own piece")
        << QList<QByteArray>{delta("x"), "data: [DONE]", "\n\n"} << "x" << true << false << "";
    QTest::newRow("[DONE] without a finish reason")
        << QList<QByteArray>{delta("x"), kDone} << "x" << true << false << "";
    QTest::newRow("finish reason without [DONE]") << QList<QByteArray>{delta("x"), kStop} << "x" << true << false << "";
    QTest::newRow("neither: cut short") << QList<QByteArray>{delta("x"), delta("y")} << "xy" << false << false << "";
    QTest::newRow("cut inside an event") << QList<QByteArray>{delta("x"), delta("y").first(20)} << "x" << false << false
                                         << "";
    QTest::newRow("delta with no content") << QList<QByteArray>{sseEvent(R"({"choices":[{"delta":{}}]})"),
        sseEvent(R"({"choices":[{"delta":{"content":null}}]})"),
        sseEvent(R"({"choices":[{"delta":{"role":"assistant"}}]})"), delta("z"), kDone}
                                           << "z" << true << false << "";
    QTest::newRow("events after [DONE] are not read")
        << QList<QByteArray>{delta("x"), kDone, delta("late")} << "x" << true << false << "";
    QTest::newRow("error object mid-stream") << QList<QByteArray>{delta("Half an "),
        sseEvent(
            R"({"error":{"message":"The server had an error while processing your request.","type":"server_error"}})"),
        delta("more"), kDone} << "Half an " << false
                                             << true << "The server had an error while processing your request.";
    QTest::newRow("error string mid-stream") << QList<QByteArray>{sseEvent(R"({"error":"model 'llama9' not found"})")}
                                             << "" << false << true << "model 'llama9' not found";
    QTest::newRow("error without a message")
        << QList<QByteArray>{sseEvent(R"({"error":{"type":"server_error"}})")} << "" << false << true << "";
    QTest::newRow("an event that is no JSON is skipped")
        << QList<QByteArray>{sseEvent("{not json"), delta("x"), kDone} << "x" << true << false << "";
    QTest::newRow("only the first choice counts") << QList<QByteArray>{
        sseEvent(R"({"choices":[{"delta":{"content":"one"}},{"delta":{"content":"two"}}]})"),
        kDone} << "one" << true << false << "";
    QTest::newRow("surrogate pair cut between two deltas")
        << QList<QByteArray>{delta(R"(tea \ud83c)"), delta(R"(\udf75!)"), kDone} << "tea 🍵!" << true << false << "";
    QTest::newRow("half a pair at the end")
        << QList<QByteArray>{delta(R"(tea \ud83c)")} << QStringLiteral("tea \uFFFD") << false << false << "";
    QTest::newRow("white space before the events")
        << QList<QByteArray>{"\n", "  \r\n", delta("x"), kDone} << "x" << true << false << "";
    QTest::newRow("whole JSON answer")
        << QList<QByteArray>{R"({"id":"chatcmpl-1","object":"chat.completion","choices":[{"index":0,)",
               R"("message":{"role":"assistant","content":"All at once."},"finish_reason":"stop"}]})"}
        << "All at once." << true << false << "";
    QTest::newRow("JSON error body")
        << QList<QByteArray>{R"({"error":{"message":"Incorrect API key provided.","code":"invalid_api_key"}})"} << ""
        << false << true << "Incorrect API key provided.";
    QTest::newRow("vLLM error body") << QList<QByteArray>{R"({"object":"error","message":"No such model."})"} << ""
                                     << false << true << "No such model.";
    QTest::newRow("JSON that is no answer")
        << QList<QByteArray>{R"({"detail":"Not Found"})"} << "" << false << false << "";
    QTest::newRow("empty body") << QList<QByteArray>{} << "" << false << false << "";
}

void TestChatCompletionStream::body()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QString, text);
    QFETCH(bool, complete);
    QFETCH(bool, failed);
    QFETCH(QString, errorMessage);

    const Outcome outcome = readAll(pieces);
    QCOMPARE(outcome.text, text);
    QCOMPARE(outcome.complete, complete);
    QCOMPARE(outcome.failed, failed);
    QCOMPARE(outcome.errorMessage, errorMessage);
}

void TestChatCompletionStream::everyCutOfARecordedStream_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::newRow("LF") << kRecorded;
    QTest::newRow("CR LF") << QByteArray(kRecorded).replace("\n", "\r\n");
}

// The transport may cut anywhere: inside a line, between CR and LF, inside a character.
void TestChatCompletionStream::everyCutOfARecordedStream()
{
    QFETCH(QByteArray, stream);
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        const Outcome outcome = readAll({stream.first(cut), stream.sliced(cut)});
        const QByteArray where = "cut at " + QByteArray::number(cut);
        QVERIFY2(outcome.text == kRecordedText, where.constData());
        QVERIFY2(outcome.complete && !outcome.failed, where.constData());
        QVERIFY2(outcome.completionId == QLatin1String("chatcmpl-9x"), where.constData());
    }
}

void TestChatCompletionStream::byteByByte()
{
    // A named copy: a range over the reference replace() returns would outlive its temporary.
    const QByteArray crlf = QByteArray(kRecorded).replace("\n", "\r\n");
    QList<QByteArray> pieces;
    for (char c : crlf)
        pieces.append(QByteArray(1, c));
    const Outcome outcome = readAll(pieces);
    QCOMPARE(outcome.text, kRecordedText);
    QVERIFY(outcome.complete);
}

// The window shows each delta while the next is still on its way.
void TestChatCompletionStream::textComesAsSoonAsItsEvent()
{
    ChatCompletionStream stream;
    QCOMPARE(stream.feed(delta("one ").chopped(1)), QString());
    QCOMPARE(stream.feed("\n" + delta("two ").first(10)), QStringLiteral("one "));
    QCOMPARE(stream.feed(delta("two ").sliced(10)), QStringLiteral("two "));
    QVERIFY(!stream.isClosed());
    QCOMPARE(stream.feed(kDone), QString());
    QVERIFY(stream.isClosed());
    QVERIFY(stream.isComplete());
    stream.reset();
    QVERIFY(!stream.isComplete());
    QCOMPARE(stream.feed(delta("again")), QStringLiteral("again"));
}

// Each piece goes to the window by itself: half a character would show as a broken one.
void TestChatCompletionStream::surrogatePairComesWhole()
{
    ChatCompletionStream stream;
    QCOMPARE(stream.feed(delta(R"(tea \ud83c)")), QStringLiteral("tea "));
    QCOMPARE(stream.feed(delta(R"(\udf75!)")), QStringLiteral("\U0001F375!"));
    QCOMPARE(stream.feed(delta(R"(\ud83c)") + delta(R"(\udf75)")), QStringLiteral("\U0001F375"));
}

void TestChatCompletionStream::nothingIsReadAfterAnError()
{
    ChatCompletionStream stream;
    QCOMPARE(stream.feed(sseEvent(R"({"error":{"message":"Rate limit reached."}})") + delta("x")), QString());
    QVERIFY(stream.hasFailed());
    QVERIFY(stream.isClosed());
    QCOMPARE(stream.feed(kDone), QString());
    QCOMPARE(stream.finish(), QString());
    QVERIFY(!stream.isComplete());
    QCOMPARE(stream.errorMessage(), QStringLiteral("Rate limit reached."));
}

QByteArray finish(const QByteArray &reason)
{
    return sseEvent(R"({"choices":[{"index":0,"delta":{},"finish_reason":")" + reason + R"("}]})");
}

void TestChatCompletionStream::endings_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<int>("ending");
    QTest::addColumn<QString>("reason");

    using Ending = ChatCompletionStream::Ending;
    QTest::newRow("stop, [DONE]") << QList<QByteArray>{delta("x"), kStop, kDone} << int(Ending::Whole) << "stop";
    QTest::newRow("stop without [DONE]") << QList<QByteArray>{delta("x"), kStop} << int(Ending::Whole) << "stop";
    QTest::newRow("TGI's eos_token") << QList<QByteArray>{delta("x"), finish("eos_token"), kDone} << int(Ending::Whole)
                                     << "eos_token";
    QTest::newRow("Anthropic's end_turn")
        << QList<QByteArray>{delta("x"), finish("end_turn"), kDone} << int(Ending::Whole) << "end_turn";
    QTest::newRow("STOP in capitals") << QList<QByteArray>{delta("x"), finish("STOP"), kDone} << int(Ending::Whole)
                                      << "STOP";
    QTest::newRow("length") << QList<QByteArray>{delta("x"), finish("length"), kDone} << int(Ending::Length)
                            << "length";
    QTest::newRow("max_tokens") << QList<QByteArray>{delta("x"), finish("max_tokens"), kDone} << int(Ending::Length)
                                << "max_tokens";
    QTest::newRow("content_filter") << QList<QByteArray>{delta("x"), finish("content_filter"), kDone}
                                    << int(Ending::ContentFilter) << "content_filter";
    QTest::newRow("length in the chunk with the last text")
        << QList<QByteArray>{sseEvent(R"({"choices":[{"delta":{"content":"x"},"finish_reason":"length"}]})"), kDone}
        << int(Ending::Length) << "length";
    QTest::newRow("tool_calls") << QList<QByteArray>{delta("x"), finish("tool_calls"), kDone} << int(Ending::Other)
                                << "tool_calls";
    QTest::newRow("[DONE] without a finish reason")
        << QList<QByteArray>{delta("x"), kDone} << int(Ending::Unsaid) << "";
    QTest::newRow("neither") << QList<QByteArray>{delta("x")} << int(Ending::Open) << "";
    QTest::newRow("whole JSON answer, stop")
        << QList<QByteArray>{R"({"choices":[{"message":{"content":"All."},"finish_reason":"stop"}]})"}
        << int(Ending::Whole) << "stop";
    QTest::newRow("whole JSON answer, length")
        << QList<QByteArray>{R"({"choices":[{"message":{"content":"Al"},"finish_reason":"length"}]})"}
        << int(Ending::Length) << "length";
    QTest::newRow("whole JSON answer without a reason")
        << QList<QByteArray>{R"({"choices":[{"message":{"content":"All."}}]})"} << int(Ending::Unsaid) << "";
}

// Only "stop" and the words other services use for it end a whole answer.
void TestChatCompletionStream::endings()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(int, ending);
    QFETCH(QString, reason);

    ChatCompletionStream stream;
    for (const QByteArray &piece : pieces)
        stream.feed(piece);
    stream.finish();
    QCOMPARE(int(stream.ending()), ending);
    QCOMPARE(stream.finishReason(), reason);
}

void TestChatCompletionStream::thinkingApartAtEveryCut_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("thinking");
    for (const ThinkingStream &stream : thinkingStreams())
        QTest::newRow(stream.name) << stream.body << stream.answer << stream.thinking;
}

// Wherever the transport cuts, and byte by byte, the answer holds no thinking and the thinking
// no answer.
void TestChatCompletionStream::thinkingApartAtEveryCut()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, answer);
    QFETCH(QString, thinking);

    const auto read = [](const QList<QByteArray> &pieces) {
        ChatCompletionStream stream;
        QString text;
        QString thought;
        for (const QByteArray &piece : pieces) {
            text += stream.feed(piece);
            thought += stream.takeThinking();
        }
        text += stream.finish();
        thought += stream.takeThinking();
        return QStringList{text, thought};
    };
    for (qsizetype cut = 0; cut <= body.size(); ++cut) {
        const QByteArray where = "cut at " + QByteArray::number(cut);
        QVERIFY2(read({body.first(cut), body.sliced(cut)}) == QStringList({answer, thinking}), where.constData());
    }
    QList<QByteArray> bytes;
    for (char c : body)
        bytes.append(QByteArray(1, c));
    QCOMPARE(read(bytes), QStringList({answer, thinking}));
}

// The thinking line fills while the model thinks; the answer is not held back behind it.
void TestChatCompletionStream::thinkingComesBeforeTheAnswer()
{
    ChatCompletionStream stream;
    QCOMPARE(stream.feed(delta("<think>Hm")), QString());
    QCOMPARE(stream.takeThinking(), QStringLiteral("Hm"));
    QCOMPARE(stream.feed(delta(R"(m.</think>\n\nYes)")), QStringLiteral("Yes"));
    QCOMPARE(stream.takeThinking(), QStringLiteral("m."));
    QCOMPARE(stream.takeThinking(), QString());
    QCOMPARE(stream.feed(delta(" <think>no</think>")), QStringLiteral(" <think>no</think>"));
}

QTEST_GUILESS_MAIN(TestChatCompletionStream)
#include "tst_chatcompletionstream.moc"

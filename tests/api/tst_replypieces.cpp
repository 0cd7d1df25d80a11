// SPDX-License-Identifier: MIT
// The client's reply handling played out on scripted replies, cut at every place: the window
// must see exactly one final signal and, for a streamed answer, exactly what one decode of the
// whole body shows. The fuzz target fuzz_servicereply checks the same for any reply; these rows
// keep what it and the decoder's own fuzzing taught.
#include "ScriptedNetwork.h"
#include "api/QuillvaneApi.h"

#include <QTest>

namespace {

const QString kToken = QStringLiteral("qv-pieces-token");
const QString kInvalidText = QStringLiteral("Part of the answer was not UTF-8 text; those bytes are shown as \uFFFD.");

struct Seen
{
    QString shown;
    QStringList finals;
};

// Plays out one reply with the body cut at the given places and returns what the client said.
Seen playOut(ScriptedNetwork &network, int status, const QByteArray &body, const QList<qsizetype> &cuts)
{
    QuillvaneApi api(network);
    Seen seen;
    QObject::connect(
        &api, &QuillvaneApi::streamingResponse, &api, [&seen](const QString &text) { seen.shown += text; });
    QObject::connect(&api, &QuillvaneApi::streamingResponseFinished, &api,
        [&seen](const QString &id) { seen.finals << QStringLiteral("finished:") + id; });
    QObject::connect(
        &api, &QuillvaneApi::errorResponse, &api, [&seen](const QString &error) { seen.finals << "error:" + error; });
    QObject::connect(&api, &QuillvaneApi::successResponse, &api,
        [&seen](const QString &, const QString &) { seen.finals << QStringLiteral("success"); });

    api.runApiCall(QStringLiteral("Hi"), kToken);
    ScriptedReply *reply = network.lastReply();
    reply->respond(status, {{"Content-Type", "text/plain; charset=utf-8"}, {"X-Conversation-ID", "c-1"}});
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        reply->deliver(QByteArrayView(body).sliced(from, cut - from));
        from = cut;
    }
    reply->deliver(QByteArrayView(body).sliced(from));
    reply->finish();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return seen;
}

} // namespace

class TestReplyPieces final : public QObject
{
    Q_OBJECT

private slots:
    void everyCut_data();
    void everyCut();
    void redirectElsewhereEndsOnce();

private:
    ScriptedNetwork m_network;
};

void TestReplyPieces::everyCut_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("final");

    const QString finished = QStringLiteral("finished:c-1");
    QTest::newRow("text with multi-byte characters") << 200 << QByteArray("Caf\xC3\xA9 \xE2\x82\xAC 5 \xF0\x9F\x8D\xB5")
                                                     << QStringLiteral("Caf\u00E9 \u20AC 5 \U0001F375") << finished;
    QTest::newRow("byte order marks") << 200 << QByteArray("\xEF\xBB\xBFone\xEF\xBB\xBFtwo")
                                      << QStringLiteral("one\uFEFFtwo") << finished;
    QTest::newRow("Latin-1 text") << 200 << QByteArray("Caf\xE9 cr\xE8me") << QStringLiteral("Caf\uFFFD cr\uFFFDme")
                                  << "error:" + kInvalidText;
    // Bytes no character can begin with used to be held back, so a "{" after them looked like
    // the start of the body and turned the answer into JSON that was never shown.
    QTest::newRow("impossible start, then a brace")
        << 200 << QByteArray("\xF0\x80{ not JSON }") << QStringLiteral("\uFFFD\uFFFD{ not JSON }")
        << "error:" + kInvalidText;
    QTest::newRow("JSON error object") << 200 << QByteArray(R"({"error":"Daily limit {5} reached"})") << QString()
                                       << QStringLiteral("error:Daily limit {5} reached");
    // A text/plain body that opens with "{" is the answer unless it is an object with "error".
    QTest::newRow("JSON object as the answer")
        << 200 << QByteArray(R"({"name": "x"})") << QStringLiteral(R"({"name": "x"})") << finished;
    QTest::newRow("brace, not JSON") << 200 << QByteArray("{ not json") << QStringLiteral("{ not json") << finished;
    QTest::newRow("white space, then a JSON error object")
        << 200 << QByteArray("\r\n {\"error\":\"Daily limit\"}") << QString() << QStringLiteral("error:Daily limit");
    QTest::newRow("white space, then text")
        << 200 << QByteArray("\n \tHello") << QStringLiteral("\n \tHello") << finished;
    QTest::newRow("NUL bytes, then text")
        << 200 << QByteArray("\0\0Hi", 4) << QString::fromUtf8("\0\0Hi", 4) << finished;
    QTest::newRow("error status body") << 503 << QByteArray("Down for maintenance.\nBack soon.") << QString()
                                       << QStringLiteral("error:Down for maintenance.");
}

void TestReplyPieces::everyCut()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, shown);
    QFETCH(QString, final);

    for (qsizetype cut = 0; cut <= body.size(); ++cut) {
        const Seen seen = playOut(m_network, status, body, {cut});
        QCOMPARE(seen.shown, shown);
        QCOMPARE(seen.finals, QStringList{final});
    }
    QList<qsizetype> everyByte;
    for (qsizetype cut = 1; cut < body.size(); ++cut)
        everyByte.append(cut);
    const Seen seen = playOut(m_network, status, body, everyByte);
    QCOMPARE(seen.shown, shown);
    QCOMPARE(seen.finals, QStringList{final});
}

// A redirect elsewhere is refused before anything is sent there; nothing the abandoned reply
// still does reaches the window.
void TestReplyPieces::redirectElsewhereEndsOnce()
{
    QuillvaneApi api(m_network);
    QStringList finals;
    QObject::connect(&api, &QuillvaneApi::errorResponse, &api, [&finals](const QString &e) { finals << e; });
    QObject::connect(
        &api, &QuillvaneApi::streamingResponseFinished, &api, [&finals](const QString &) { finals << "finished"; });
    api.runApiCall(QStringLiteral("Hi"), kToken);
    QPointer<ScriptedReply> reply = m_network.lastReply();
    reply->redirect(QUrl(QStringLiteral("https://elsewhere.example/api/v2/search")));
    QVERIFY(reply->wasAborted());
    QVERIFY(!reply->redirectAllowed());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(reply.isNull());
    QCOMPARE(finals,
        QStringList{QStringLiteral("The service redirected to another address; the request was not repeated there.")});
}

QTEST_GUILESS_MAIN(TestReplyPieces)
#include "tst_replypieces.moc"

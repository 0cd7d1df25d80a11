// SPDX-License-Identifier: MIT
// The pieces a text is cut into, the changes an answer makes to a text, and the same changes
// followed while the answer streams.
#include "window/StreamingChanges.h"
#include "window/TextTokenizer.h"
#include "window/WordDiff.h"

#include <QTest>

namespace {

// Runs written as a word diff reads: kept text as it is, [-deleted-] and {+inserted+}.
QString notation(const ChangeRuns &runs)
{
    QString text;
    for (const ChangeRun &run : runs) {
        if (run.kind == ChangeRun::Kind::Deleted)
            text += QStringLiteral("[-") + run.text + QStringLiteral("-]");
        else if (run.kind == ChangeRun::Kind::Inserted)
            text += QStringLiteral("{+") + run.text + QStringLiteral("+}");
        else
            text += run.text;
    }
    return text;
}

// The text the runs keep of one side: before (Same and Deleted) or after (Same and Inserted).
QString side(const ChangeRuns &runs, ChangeRun::Kind other)
{
    QString text;
    for (const ChangeRun &run : runs) {
        if (run.kind != other)
            text += run.text;
    }
    return text;
}

// A long text of the kind people have proofread, and the proofread answer: a few words and
// marks fixed in every paragraph.
QString longText(bool fixed)
{
    const QString paragraph = fixed
        ? QStringLiteral("Thank you for your message. We received the documents on Tuesday, and the "
                         "team will review them before the meeting. It's important that everyone reads "
                         "the summary first.\n\n")
        : QStringLiteral("Thank you for you message. We recieved the documents on tuesday and the "
                         "team will reveiw them before the meeting. Its important that everyone read "
                         "the summary first.\n\n");
    return paragraph.repeated(40);
}

// An answer without a line break, as a model writes a long one: a sentence over and over.
QString oneLine(qsizetype length)
{
    QString text;
    for (int line = 1; text.size() < length; ++line)
        text += QStringLiteral("Line %1 of a long answer: the quick brown fox jumps over the lazy dog. ").arg(line);
    text.truncate(length);
    return text;
}

// The pieces of the answer the runs hold.
qsizetype answerPieces(const ChangeRuns &runs)
{
    return TextTokenizer::tokens(side(runs, ChangeRun::Kind::Deleted)).size();
}

} // namespace

class TestWordChanges final : public QObject
{
    Q_OBJECT

private slots:
    void pieces_data();
    void pieces();
    void changes_data();
    void changes();
    void streamedChangesEndAsTheWholeComparison_data();
    void streamedChangesEndAsTheWholeComparison();
    void anotherAnswerStartsAgain();
    void longInsertionSettles_data();
    void longInsertionSettles();
    void longAnswerIsComparedInStretches_data();
    void longAnswerIsComparedInStretches();
};

void TestWordChanges::pieces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pieces");
    QTest::newRow("words, blanks and marks")
        << QStringLiteral("Hello,  world!") << QStringLiteral("Hello|,|  |world|!");
    QTest::newRow("apostrophe inside a word") << QStringLiteral("don't stop") << QStringLiteral("don't| |stop");
    QTest::newRow("quotes around a word")
        << QStringLiteral("'quoted' \u2019twas\u2019") << QStringLiteral("'|quoted|'| |\u2019|twas|\u2019");
    QTest::newRow("line ends kept") << QStringLiteral("a\r\nb\n\nc\rd") << QStringLiteral("a|\r\n|b|\n|\n|c|\r|d");
    QTest::newRow("numbers") << QStringLiteral("3.14 or 42") << QStringLiteral("3|.|14| |or| |42");
    QTest::newRow("combining marks stay")
        << QStringLiteral("cafe\u0301 nai\u0308ve") << QStringLiteral("cafe\u0301| |nai\u0308ve");
    QTest::newRow("emoji sequences whole") << QStringLiteral("ok👍🏽👨\u200D👩\u200D👧!")
                                           << QStringLiteral("ok|👍🏽|👨\u200D👩\u200D👧|!");
    QTest::newRow("Japanese by character")
        << QStringLiteral("今日はコーヒー、ok") << QStringLiteral("今|日|は|コ|ー|ヒ|ー|、|ok");
    QTest::newRow("Chinese by character") << QStringLiteral("我们走吧。") << QStringLiteral("我|们|走|吧|。");
    QTest::newRow("Thai by character, marks kept") << QStringLiteral("กินข้าว") << QStringLiteral("กิ|น|ข้|า|ว");
    const QString x32 = QStringLiteral("x").repeated(32);
    QTest::newRow("a word of 70 letters in pieces of 32") << QStringLiteral("x").repeated(70)
            + QStringLiteral(" y") << x32 + QLatin1Char('|') + x32 + QStringLiteral("|xxxxxx| |y");
    QTest::newRow("40 blanks in pieces of 32") << QStringLiteral(" ").repeated(40) + QLatin1Char('z')
                                               << QStringLiteral(" ").repeated(32) + QStringLiteral("|        |z");
    QTest::newRow("an accent is not cut from its letter") << QStringLiteral("x").repeated(31)
            + QStringLiteral("e\u0301") << QStringLiteral("x").repeated(31) + QStringLiteral("e\u0301");
    QTest::newRow("empty") << QString() << QString();
}

void TestWordChanges::pieces()
{
    QFETCH(QString, text);
    QFETCH(QString, pieces);
    const QStringList cut = TextTokenizer::tokens(text);
    QCOMPARE(cut.join(QLatin1Char('|')), pieces);
    QCOMPARE(cut.join(QString()), text);
}

void TestWordChanges::changes_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("runs");
    QTest::newRow("a fixed typo") << QStringLiteral("I recieve the letter.") << QStringLiteral("I receive the letter.")
                                  << QStringLiteral("I [-recieve-]{+receive+} the letter.");
    QTest::newRow("a moved comma") << QStringLiteral("However the plan, worked.")
                                   << QStringLiteral("However, the plan worked.")
                                   << QStringLiteral("However{+,+} the plan[-,-] worked.");
    QTest::newRow("a sentence rewritten")
        << QStringLiteral("The meeting is on Monday at noon.") << QStringLiteral("We moved the meeting to Thursday.")
        << QStringLiteral("[-The meeting is on Monday at noon-]{+We moved the meeting to Thursday+}.");
    QTest::newRow("two words replaced") << QStringLiteral("The quick brown fox.") << QStringLiteral("The slow red fox.")
                                        << QStringLiteral("The [-quick brown-]{+slow red+} fox.");
    QTest::newRow("emoji and combining marks")
        << QStringLiteral("Zoe\u0308 loves the cafe\u0301 and 👨\u200D👩\u200D👧")
        << QStringLiteral("Zoe\u0308 loved the café and 👨\u200D👩\u200D👦")
        << QStringLiteral("Zoe\u0308 [-loves-]{+loved+} the [-cafe\u0301-]{+café+} and "
                          "[-👨\u200D👩\u200D👧-]{+👨\u200D👩\u200D👦+}");
    QTest::newRow("Japanese") << QStringLiteral("今日は雨です。") << QStringLiteral("今日は晴れです。")
                              << QStringLiteral("今日は[-雨-]{+晴れ+}です。");
    QTest::newRow("Thai") << QStringLiteral("ฉันชอบกินข้าว") << QStringLiteral("ฉันชอบกินขนม")
                          << QStringLiteral("ฉันชอบกิน[-ข้าว-]{+ขนม+}");
    QTest::newRow("a change in the last word") << QStringLiteral("See you tomorrow") << QStringLiteral("See you today")
                                               << QStringLiteral("See you [-tomorrow-]{+today+}");
    QTest::newRow("identical") << QStringLiteral("Same text.\n") << QStringLiteral("Same text.\n")
                               << QStringLiteral("Same text.\n");
    QTest::newRow("empty answer") << QStringLiteral("Delete me.") << QString() << QStringLiteral("[-Delete me.-]");
    QTest::newRow("nothing selected") << QString() << QStringLiteral("New text.") << QStringLiteral("{+New text.+}");
    QTest::newRow("line ends") << QStringLiteral("One line.\nTwo line.") << QStringLiteral("One line.\n\nTwo lines.")
                               << QStringLiteral("One line.\n{+\n+}Two [-line-]{+lines+}.");
    QTest::newRow("blanks") << QStringLiteral("two  spaces") << QStringLiteral("two spaces")
                            << QStringLiteral("two[-  -]{+ +}spaces");
    QTest::newRow("an apostrophe") << QStringLiteral("Its a dog") << QStringLiteral("It's a dog")
                                   << QStringLiteral("[-Its-]{+It's+} a dog");
}

void TestWordChanges::changes()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, runs);
    const ChangeRuns changes = WordDiff::compare(before, after);
    QCOMPARE(notation(changes), runs);
    QCOMPARE(side(changes, ChangeRun::Kind::Inserted), before);
    QCOMPARE(side(changes, ChangeRun::Kind::Deleted), after);
    for (qsizetype i = 1; i < changes.size(); ++i)
        QVERIFY(changes.at(i).kind != changes.at(i - 1).kind);
}

void TestWordChanges::streamedChangesEndAsTheWholeComparison_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("pieceSize");
    const QList<std::pair<const char *, std::pair<QString, QString>>> texts{
        {"typo", {QStringLiteral("I recieve the letter."), QStringLiteral("I receive the letter.")}},
        {"rewritten",
            {QStringLiteral("The meeting is on Monday at noon."), QStringLiteral("We moved the meeting to Thursday.")}},
        {"Japanese", {QStringLiteral("今日は雨です。"), QStringLiteral("今日は晴れです。")}},
        {"last word", {QStringLiteral("See you tomorrow"), QStringLiteral("See you today")}},
        {"empty answer", {QStringLiteral("Delete me."), QString()}},
        {"long proofread", {longText(false), longText(true)}},
        {"long rewrite", {longText(false), longText(true).replace(QLatin1Char('e'), QLatin1Char('a'))}},
    };
    for (const auto &[name, pair] : texts) {
        const bool longText = pair.second.size() > 2000;
        for (int size : {longText ? 13 : 1, 7, 200})
            QTest::addRow("%s, pieces of %d", name, size) << pair.first << pair.second << size;
        // Shown from nothing once it is all there: compared a stretch at a time.
        if (longText)
            QTest::addRow("%s, all at once", name) << pair.first << pair.second << int(pair.second.size());
    }
}

// As the view does: the settled runs stay, the pending ones are replaced with each piece. Shown
// at every step is the answer so far, and the text up to where the answer has reached it.
void TestWordChanges::streamedChangesEndAsTheWholeComparison()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, pieceSize);
    StreamingChanges changes;
    changes.setText(before);
    ChangeRuns settled;
    ChangeRuns shown;
    bool settledAny = false;
    for (qsizetype end = 0;; end = qMin(end + pieceSize, after.size())) {
        const bool complete = end == after.size();
        const StreamingChanges::Update update = changes.update(after.left(end), complete);
        QCOMPARE(update.restart, end == 0);
        settled += update.settled;
        settledAny = settledAny || !update.settled.isEmpty();
        shown = WordDiff::merged(settled + update.pending);
        const QString shownAnswer = side(shown, ChangeRun::Kind::Deleted);
        QVERIFY(after.left(end).startsWith(shownAnswer));
        QVERIFY(TextTokenizer::tokens(after.mid(shownAnswer.size(), end - shownAnswer.size())).size() <= 1);
        QVERIFY(before.startsWith(side(shown, ChangeRun::Kind::Inserted)));
        if (complete)
            break;
    }
    QCOMPARE(notation(shown), notation(WordDiff::compare(before, after)));
    // Long answers are not compared whole again for every piece.
    QCOMPARE(settledAny, after.size() > 2000);
}

void TestWordChanges::anotherAnswerStartsAgain()
{
    StreamingChanges changes;
    changes.setText(longText(false));
    StreamingChanges::Update update = changes.update(longText(true), false);
    QVERIFY(update.restart);
    QVERIFY(!update.settled.isEmpty());

    update = changes.update(QStringLiteral("Thanks for the message."), true);
    QVERIFY(update.restart);
    QVERIFY(update.settled.isEmpty());
    QCOMPARE(update.pending, WordDiff::compare(longText(false), QStringLiteral("Thanks for the message.")));

    changes.setText(QStringLiteral("Thanks for your message."));
    update = changes.update(QStringLiteral("Thanks for the message."), true);
    QVERIFY(update.restart);
    QCOMPARE(notation(update.pending), QStringLiteral("Thanks for [-your-]{+the+} message."));
}

void TestWordChanges::longInsertionSettles_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("after a few words") << QStringLiteral("the selected words") << oneLine(64 * 1024);
    const QString text = longText(false);
    const qsizetype half = text.indexOf(QLatin1String("\n\n"), text.size() / 2) + 2;
    QTest::newRow("in the middle of a long text")
        << text << text.left(half) + oneLine(64 * 1024) + QStringLiteral("\n\n") + text.mid(half);
}

// An answer that runs on without meeting the text settles all the same: what is compared again
// with each piece stays short, and the changes give back both texts.
void TestWordChanges::longInsertionSettles()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    StreamingChanges changes;
    changes.setText(before);
    ChangeRuns settled;
    ChangeRuns shown;
    qsizetype longestPending = 0;
    for (qsizetype end = 0;; end = qMin(end + 97, after.size())) {
        const bool complete = end == after.size();
        const StreamingChanges::Update update = changes.update(after.left(end), complete);
        settled += update.settled;
        if (!complete)
            longestPending = qMax(longestPending, answerPieces(update.pending));
        shown = WordDiff::merged(settled + update.pending);
        if (complete)
            break;
    }
    QVERIFY2(longestPending <= 512, qPrintable(QString::number(longestPending)));
    QCOMPARE(side(shown, ChangeRun::Kind::Deleted), after);
    QCOMPARE(side(shown, ChangeRun::Kind::Inserted), before);
}

void TestWordChanges::longAnswerIsComparedInStretches_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("complete");
    const QString answer = oneLine(256 * 1024);
    QTest::newRow("against a few words") << QStringLiteral("the selected words") << answer << true;
    QTest::newRow("against itself in lines")
        << QString(answer).replace(QLatin1String(". "), QLatin1String(".\n")) << answer << true;
    QTest::newRow("while it streams") << QStringLiteral("the selected words") << answer << false;
    QTest::newRow("a long text, a short answer") << QString(answer).replace(QLatin1String(". "), QLatin1String(".\n"))
                                                 << QStringLiteral("Line 1 of a summary.") << true;
    QTest::newRow("one word of 256 KiB") << QStringLiteral("x") << QStringLiteral("x").repeated(256 * 1024) << true;
    QTest::newRow("accents on one letter, more than a stretch")
        << QStringLiteral("e") << QStringLiteral("e") + QStringLiteral("\u0301").repeated(40000) << true;
}

// An answer shown from nothing is compared a bounded stretch per update, each one getting further,
// until all of it is: then the changes give back both texts.
void TestWordChanges::longAnswerIsComparedInStretches()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, complete);
    StreamingChanges changes;
    changes.setText(before);
    ChangeRuns settled;
    StreamingChanges::Update update;
    int updates = 0;
    do {
        update = changes.update(after, complete);
        QCOMPARE(update.restart, updates == 0);
        settled += update.settled;
        ++updates;
        if (update.behind) {
            QVERIFY2(answerPieces(update.pending) <= 512, qPrintable(QString::number(answerPieces(update.pending))));
        }
        QVERIFY(updates < 10000);
    } while (update.behind);
    QVERIFY2(updates > 2, qPrintable(QString::number(updates)));
    const ChangeRuns shown = WordDiff::merged(settled + update.pending);
    if (complete) {
        QCOMPARE(side(shown, ChangeRun::Kind::Deleted), after);
        QCOMPARE(side(shown, ChangeRun::Kind::Inserted), before);
    } else {
        QVERIFY(after.startsWith(side(shown, ChangeRun::Kind::Deleted)));
        QVERIFY(side(shown, ChangeRun::Kind::Deleted).size() > after.size() - 100);
    }
}

QTEST_MAIN(TestWordChanges)
#include "tst_wordchanges.moc"

// SPDX-License-Identifier: MIT
// Cost of the changes view for a 20 KiB answer: one comparison of the whole in one go (dtl on all
// of it), the comparison of one streamed piece once most of the answer has come (the view makes
// at most one a frame, 16 ms), and the view shown from nothing (the view chosen after the answer
// came, or another answer shown), which compares a stretch at a time, a stretch a frame. The same
// for 2 MiB on one line, against a few words (one long insertion) and against 256 KiB of the same
// text in lines (a change at every line), and the longest the view holds the thread meanwhile; and
// a short answer to 2 MiB in lines (a summary), shown from nothing.
#include "window/AnswerText.h"
#include "window/ChangesView.h"
#include "window/StreamingChanges.h"
#include "window/WordDiff.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

namespace {

constexpr int kAnswerBytes = 20 * 1024;
constexpr int kPiece = 24;

// A text of the kind people proofread, and the answer: slips fixed in every paragraph.
QString paragraphs(bool fixed)
{
    const QString paragraph = fixed
        ? QStringLiteral("Thank you for your message. We received the documents on Tuesday, and the "
                         "team will review them before the meeting. It's important that everyone reads "
                         "the summary first; the figures are on page 4.\n\n")
        : QStringLiteral("Thank you for you message. We recieved the documents on tuesday and the "
                         "team will reveiw them before the meeting. Its important that everyone read "
                         "the summary first, the figures are on page 4.\n\n");
    return paragraph.repeated(kAnswerBytes / int(paragraph.size()) + 1).left(kAnswerBytes);
}

// The same length rewritten: few words in common.
QString rewritten()
{
    const QString paragraph = QStringLiteral(
        "Many thanks for writing. Your papers arrived midweek; our reviewers will read every page "
        "ahead of Thursday's session, so please look over the overview beforehand (numbers: p. 4).\n\n");
    return paragraph.repeated(kAnswerBytes / int(paragraph.size()) + 1).left(kAnswerBytes);
}

constexpr qsizetype kLongAnswerBytes = 2 * 1024 * 1024;
constexpr int kLongPiece = 4096;

// The local service's long answer, its lines ended as given.
QString bulkText(qsizetype bytes, const QString &end)
{
    QString text;
    for (int line = 1; text.size() < bytes; ++line)
        text += QStringLiteral("Line %1 of a long local answer: the quick brown fox jumps over the lazy dog.").arg(line)
            + end;
    text.truncate(bytes);
    return text;
}

// The view shown from nothing is measured for a summary too: a long text, a short answer.
void addLongRows(bool withSummary = false)
{
    const QString oneLine = bulkText(kLongAnswerBytes, QStringLiteral(" "));
    QTest::newRow("2 MiB on one line, against a few words")
        << QStringLiteral("the selected words") << oneLine << kLongPiece;
    QTest::newRow("2 MiB on one line, against 256 KiB in lines")
        << bulkText(256 * 1024, QStringLiteral("\n")) << oneLine << kLongPiece;
    if (withSummary)
        QTest::newRow("a summary of 2 MiB in lines") << bulkText(kLongAnswerBytes, QStringLiteral("\n"))
                                                     << QStringLiteral("Lines of a long local answer.") << kPiece;
}

void addRows()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("piece");
    QTest::newRow("20 KiB proofread") << paragraphs(false) << paragraphs(true) << kPiece;
    QTest::newRow("20 KiB rewritten") << paragraphs(false) << rewritten() << kPiece;
}

// Until the view has compared all of the answer.
void showWhole(ChangesView &view)
{
    view.refresh();
    while (view.isComparing())
        QTest::qWait(1);
    view.document()->documentLayout()->documentSize();
}

} // namespace

class BenchChanges final : public QObject
{
    Q_OBJECT

private slots:
    void compareWhole_data();
    void compareWhole();
    void onePieceLate_data();
    void onePieceLate();
    void showFromNothing_data();
    void showFromNothing();
    void longestRendering_data();
    void longestRendering();
};

void BenchChanges::compareWhole_data()
{
    addRows();
}

void BenchChanges::compareWhole()
{
    QFETCH(QString, text);
    QFETCH(QString, answer);
    QBENCHMARK
    {
        WordDiff::compare(text, answer);
    }
}

void BenchChanges::onePieceLate_data()
{
    addRows();
    addLongRows();
}

// The answer streamed in pieces up to its last one, then that piece measured: what the view does
// at most once a frame.
void BenchChanges::onePieceLate()
{
    QFETCH(QString, text);
    QFETCH(QString, answer);
    QFETCH(int, piece);
    StreamingChanges changes;
    changes.setText(text);
    for (qsizetype end = 0; end < answer.size() - piece; end += piece)
        changes.update(answer.left(end), false);
    const QString almostAll = answer.left(answer.size() - piece);
    QBENCHMARK
    {
        changes.update(almostAll, false);
    }
}

void BenchChanges::showFromNothing_data()
{
    addRows();
    addLongRows(true);
}

// Compared, written into the view's document and laid out at the window's width: wall time from
// the view chosen to all of it shown.
void BenchChanges::showFromNothing()
{
    QFETCH(QString, text);
    QFETCH(QString, answer);
    AnswerText source;
    source.setText(answer);
    ChangesView view(&source);
    view.resize(760, 400);
    view.setText(text);
    view.show();
    QBENCHMARK
    {
        showWhole(view);
    }
}

void BenchChanges::longestRendering_data()
{
    addRows();
    addLongRows(true);
}

// The longest the thread is held while the view is shown from nothing: the longest gap between
// two ticks of a timer due every millisecond.
void BenchChanges::longestRendering()
{
    QFETCH(QString, text);
    QFETCH(QString, answer);
    AnswerText source;
    source.setText(answer);
    ChangesView view(&source);
    view.resize(760, 400);
    view.setText(text);
    view.show();
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticks;
    ticks.setInterval(1);
    connect(&ticks, &QTimer::timeout, &ticks, [&] { longest = qMax(longest, sinceTick.restart()); });
    sinceTick.start();
    ticks.start();
    showWhole(view);
    longest = qMax(longest, sinceTick.elapsed());
    QTest::setBenchmarkResult(qreal(longest), QTest::WalltimeMilliseconds);
}

QTEST_MAIN(BenchChanges)
#include "bench_changes.moc"

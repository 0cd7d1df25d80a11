// SPDX-License-Identifier: MIT
// Cost of the changes view for a 20 KiB answer: one comparison of the whole in one go (dtl on all
// of it), the comparison of one streamed piece once most of the answer has come (the view makes
// at most one a frame, 16 ms), and the view shown from nothing (the view chosen after the answer
// came, or another answer shown), which compares a stretch at a time.
#include "window/AnswerText.h"
#include "window/ChangesView.h"
#include "window/StreamingChanges.h"
#include "window/WordDiff.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTest>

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
};

void BenchChanges::compareWhole_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("20 KiB proofread") << paragraphs(true);
    QTest::newRow("20 KiB rewritten") << rewritten();
}

void BenchChanges::compareWhole()
{
    QFETCH(QString, answer);
    const QString text = paragraphs(false);
    QBENCHMARK
    {
        WordDiff::compare(text, answer);
    }
}

void BenchChanges::onePieceLate_data()
{
    compareWhole_data();
}

// The answer streamed in pieces up to its last one, then that piece measured: what the view does
// at most once a frame.
void BenchChanges::onePieceLate()
{
    QFETCH(QString, answer);
    StreamingChanges changes;
    changes.setText(paragraphs(false));
    for (qsizetype end = 0; end < answer.size() - kPiece; end += kPiece)
        changes.update(answer.left(end), false);
    const QString almostAll = answer.left(answer.size() - kPiece);
    QBENCHMARK
    {
        changes.update(almostAll, false);
    }
}

void BenchChanges::showFromNothing_data()
{
    compareWhole_data();
}

// Compared, written into the view's document and laid out at the window's width.
void BenchChanges::showFromNothing()
{
    QFETCH(QString, answer);
    AnswerText source;
    source.setText(answer);
    ChangesView view(&source);
    view.resize(760, 400);
    view.setText(paragraphs(false));
    view.show();
    QBENCHMARK
    {
        view.refresh();
        view.document()->documentLayout()->documentSize();
    }
}

QTEST_MAIN(BenchChanges)
#include "bench_changes.moc"

// SPDX-License-Identifier: MIT
#include "window/StreamingChanges.h"

#include "window/TextTokenizer.h"
#include "window/WordDiff.h"

namespace {

// Pieces of the answer that must have followed a common piece, each matched or not, before the
// comparison up to that piece is taken as final.
constexpr qsizetype kSettlingPieces = 48;
// How far past twice the answer's unsettled pieces the text is searched while the answer streams.
constexpr qsizetype kReachSlack = 256;
// The longest stretch of the answer compared in one go.
constexpr qsizetype kStagePieces = 512;
// An answer that runs on this many pieces past the last settled one without the text (a long
// insertion) is settled up to its last kSettlingPieces all the same: the text, if it comes
// again, is met after the insertion.
constexpr qsizetype kLongestUnsettled = 256;
// The characters of the answer one update compares at most: at least kStagePieces pieces of the
// tokenizer's longest, so that every update settles some.
constexpr qsizetype kStepLength = 16384;
// Once all of the answer is there, the rest of the text is compared with the answer's end this
// far; beyond, it is deleted, this many pieces an update.
constexpr qsizetype kFinalReach = 4096;

} // namespace

void StreamingChanges::setText(const QString &text)
{
    m_text = text;
    m_textPieces = TextTokenizer::tokens(text);
    restart();
}

void StreamingChanges::restart()
{
    m_restart = true;
    m_settledPieces = 0;
    m_settledAnswer.clear();
    m_stepLength = kStepLength;
}

StreamingChanges::Update StreamingChanges::update(const QString &answer, bool complete)
{
    Update out;
    if (m_restart || !answer.startsWith(m_settledAnswer)) {
        out.restart = true;
        restart();
        m_restart = false;
    }
    const qsizetype from = m_settledAnswer.size();
    const qsizetype fromPiece = m_settledPieces;
    out.behind = answer.size() - from > m_stepLength;
    const bool whole = complete && !out.behind;
    QStringList answerPieces = TextTokenizer::tokens(answer.mid(from, m_stepLength));
    // A long answer not compared yet (one shown from nothing) is compared a stretch at a time, as
    // if it streamed: the cost grows with its length, not with the length times its changes.
    qsizetype compared = 0;
    while (answerPieces.size() - compared > kStagePieces) {
        ChangeRuns edits = WordDiff::edits(m_textPieces.mid(m_settledPieces, kStagePieces * 2 + kReachSlack),
            answerPieces.mid(compared, kStagePieces));
        const qsizetype settled = settleBefore(edits, kStagePieces, out);
        if (settled == 0)
            break;
        compared += settled;
    }
    answerPieces.remove(0, compared);
    // The last word may be cut off: it is compared once the next piece shows where it ends.
    if (!whole && !answerPieces.isEmpty() && (out.behind || !answerPieces.last().front().isSpace()))
        answerPieces.removeLast();
    // Until the answer is complete it is compared with the stretch of the text it can have reached
    // by now: the text's unreached rest would only cost time as a long run of deletions.
    // A text far longer than its answer (a summary) is not compared whole with the answer's end.
    const bool longRest = whole && m_textPieces.size() - m_settledPieces > kFinalReach;
    const qsizetype reach = whole ? (longRest ? kFinalReach : -1) : answerPieces.size() * 2 + kReachSlack;
    ChangeRuns edits = WordDiff::edits(m_textPieces.mid(m_settledPieces, reach), answerPieces);
    if (longRest) {
        for (const ChangeRun &run : std::as_const(edits))
            settle(run, out);
        edits.clear();
        out.behind = true;
    } else if (!whole) {
        settleBefore(edits, answerPieces.size(), out);
        dropUnreached(edits);
    }
    // A stretch too short to settle anything in (a cluster of thousands of accents) is taken
    // longer the next time.
    const bool stuck = m_settledAnswer.size() == from && m_settledPieces == fromPiece;
    m_stepLength = out.behind && stuck ? m_stepLength * 2 : kStepLength;
    out.settled = WordDiff::merged(out.settled);
    out.pending = WordDiff::merged(edits);
    return out;
}

// After the last piece the answer shares with the text, what the text has more may yet come in
// the answer: it is not shown as deleted until the answer is complete.
void StreamingChanges::dropUnreached(ChangeRuns &edits)
{
    qsizetype lastSame = edits.size() - 1;
    while (lastSame >= 0 && edits.at(lastSame).kind != ChangeRun::Kind::Same)
        --lastSame;
    for (qsizetype i = edits.size() - 1; i > lastSame; --i) {
        if (edits.at(i).kind == ChangeRun::Kind::Deleted)
            edits.removeAt(i);
    }
}

// Moves the edits up to the last common piece that has enough of the answer after it to the
// settled runs, and after a long insertion its inserted pieces but the last kSettlingPieces.
// Returns how many pieces of the answer it settled.
qsizetype StreamingChanges::settleBefore(ChangeRuns &edits, qsizetype answerPieces, Update &out)
{
    qsizetype answerSeen = 0;
    qsizetype settleAt = -1;
    qsizetype answerSettled = 0;
    for (qsizetype i = 0; i < edits.size(); ++i) {
        if (edits.at(i).kind == ChangeRun::Kind::Deleted)
            continue;
        ++answerSeen;
        if (answerPieces - answerSeen < kSettlingPieces)
            break;
        if (edits.at(i).kind == ChangeRun::Kind::Same) {
            settleAt = i + 1;
            answerSettled = answerSeen;
        }
    }
    if (settleAt > 0) {
        for (qsizetype i = 0; i < settleAt; ++i)
            settle(edits.at(i), out);
        edits.remove(0, settleAt);
    }
    const qsizetype unsettled = answerPieces - answerSettled;
    if (unsettled > kLongestUnsettled)
        answerSettled += settleInserted(edits, unsettled - kSettlingPieces, out);
    return answerSettled;
}

// Settles the first count inserted pieces; the text's pieces shown as deleted among them stay to
// be compared again.
qsizetype StreamingChanges::settleInserted(ChangeRuns &edits, qsizetype count, Update &out)
{
    ChangeRuns kept;
    qsizetype settled = 0;
    for (qsizetype i = 0; i < edits.size(); ++i) {
        const ChangeRun &run = edits.at(i);
        if (settled < count && run.kind == ChangeRun::Kind::Same)
            count = settled;
        if (settled < count && run.kind == ChangeRun::Kind::Inserted) {
            settle(run, out);
            ++settled;
        } else {
            kept.append(run);
        }
    }
    edits = kept;
    return settled;
}

void StreamingChanges::settle(const ChangeRun &run, Update &out)
{
    if (run.kind != ChangeRun::Kind::Inserted)
        ++m_settledPieces;
    if (run.kind != ChangeRun::Kind::Deleted)
        m_settledAnswer += run.text;
    out.settled.append(run);
}

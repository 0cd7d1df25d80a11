// SPDX-License-Identifier: MIT
#pragma once

#include "window/ChangeRun.h"

#include <QString>
#include <QStringList>

// The changes of an answer that is still arriving, kept up to date without comparing all of it
// again for every piece. Where the answer and the text have run alongside each other for a
// while, the runs before that point are settled: later pieces are compared only with what
// follows it; an answer that runs on long without meeting the text (a long insertion) is settled
// all the same. Until the answer is complete, its last word waits for the next piece (it may be cut
// off), and text it has not reached is not shown as deleted. One update compares a bounded
// stretch of the answer, so that a long answer shown from nothing takes several.
class StreamingChanges final
{
public:
    struct Update
    {
        // The runs shown before are void: start again from nothing.
        bool restart = false;
        // Runs that follow the ones settled before and will not change any more.
        ChangeRuns settled;
        // The runs after all settled ones, in place of those given last time.
        ChangeRuns pending;
        // Only a stretch of the answer (or of the text after its end) was compared: another update
        // goes on from there.
        bool behind = false;
    };

    void setText(const QString &text);
    QString text() const { return m_text; }
    // Nothing settled: the next update compares the answer from its start.
    void restart();
    // The answer as it stands; complete when no more of it will come.
    Update update(const QString &answer, bool complete);

private:
    qsizetype settleBefore(ChangeRuns &edits, qsizetype answerPieces, Update &out);
    qsizetype settleInserted(ChangeRuns &edits, qsizetype count, Update &out);
    void settle(const ChangeRun &run, Update &out);
    static void dropUnreached(ChangeRuns &edits);

    QString m_text;
    QStringList m_textPieces;
    bool m_restart = true;
    // What is settled: this many of the text's pieces and of the answer's characters.
    qsizetype m_settledPieces = 0;
    QString m_settledAnswer;
    // How much of the answer after the settled part one update compares.
    qsizetype m_stepLength = 0;
};

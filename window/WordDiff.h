// SPDX-License-Identifier: MIT
#pragma once

#include "window/ChangeRun.h"

#include <QStringList>

// What an answer changed in a text, piece by piece (TextTokenizer's pieces): a shortest edit
// script from dtl (Wu, Manber and Myers' O(NP) algorithm).
class WordDiff final
{
public:
    // The two texts as runs: the Same and Deleted runs make up before, the Same and Inserted runs
    // make up after. Neighbouring runs differ in kind.
    static ChangeRuns compare(const QString &before, const QString &after);
    // One run per piece, in order. In each stretch of changes the deleted pieces come first.
    static ChangeRuns edits(const QStringList &before, const QStringList &after);
    // Neighbouring runs of one kind joined.
    static ChangeRuns merged(const ChangeRuns &runs);
};

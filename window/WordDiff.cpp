// SPDX-License-Identifier: MIT
#include "window/WordDiff.h"

#include "window/TextTokenizer.h"

#include <QHash>

#include <dtl/dtl.hpp>

#include <vector>

namespace {

using Ids = std::vector<int>;

// Pieces are compared as numbers: one per distinct piece of either text.
void intern(const QStringList &pieces, qsizetype from, qsizetype to, QHash<QString, int> &ids, Ids &out)
{
    out.reserve(std::size_t(to - from));
    for (qsizetype i = from; i < to; ++i) {
        auto known = ids.constFind(pieces.at(i));
        if (known == ids.constEnd())
            known = ids.insert(pieces.at(i), int(ids.size()));
        out.push_back(known.value());
    }
}

bool isBlank(const QString &piece)
{
    for (const QChar c : piece) {
        if (!c.isSpace() || c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    }
    return true;
}

// Orders each stretch of changes with what went before what came, and takes a blank between two
// changes into them: a rewritten sentence reads as the old words and the new, not as a word
// swapped for a word around every blank the two happen to share.
ChangeRuns grouped(const ChangeRuns &steps)
{
    ChangeRuns out;
    ChangeRuns deleted;
    ChangeRuns inserted;
    const auto flush = [&] {
        out += deleted;
        out += inserted;
        deleted.clear();
        inserted.clear();
    };
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const ChangeRun &step = steps.at(i);
        if (step.kind == ChangeRun::Kind::Deleted) {
            deleted.append(step);
        } else if (step.kind == ChangeRun::Kind::Inserted) {
            inserted.append(step);
        } else if (!(deleted.isEmpty() && inserted.isEmpty()) && i + 1 < steps.size()
            && steps.at(i + 1).kind != ChangeRun::Kind::Same && isBlank(step.text)) {
            deleted.append({ChangeRun::Kind::Deleted, step.text});
            inserted.append({ChangeRun::Kind::Inserted, step.text});
        } else {
            flush();
            out.append(step);
        }
    }
    flush();
    return out;
}

} // namespace

ChangeRuns WordDiff::compare(const QString &before, const QString &after)
{
    return merged(edits(TextTokenizer::tokens(before), TextTokenizer::tokens(after)));
}

ChangeRuns WordDiff::edits(const QStringList &before, const QStringList &after)
{
    // The common beginning and end need no search, and a proofread text is mostly both.
    qsizetype head = 0;
    while (head < before.size() && head < after.size() && before.at(head) == after.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < before.size() - head && tail < after.size() - head
        && before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail))
        ++tail;

    ChangeRuns runs;
    runs.reserve(before.size() + after.size() - head - tail);
    for (qsizetype i = 0; i < head; ++i)
        runs.append({ChangeRun::Kind::Same, before.at(i)});

    QHash<QString, int> ids;
    Ids a;
    Ids b;
    intern(before, head, before.size() - tail, ids, a);
    intern(after, head, after.size() - tail, ids, b);
    // dtl's "huge" mode would reserve room for two million path points on every call: a
    // comparison stays within the memory it needs instead.
    dtl::Diff<int, Ids> diff(a, b);
    diff.compose();

    qsizetype i = head;
    qsizetype j = head;
    for (const auto &step : diff.getSes().getSequence()) {
        if (step.second.type == dtl::SES_ADD) {
            runs.append({ChangeRun::Kind::Inserted, after.at(j++)});
            continue;
        }
        const bool same = step.second.type == dtl::SES_COMMON;
        runs.append({same ? ChangeRun::Kind::Same : ChangeRun::Kind::Deleted, before.at(i++)});
        j += same ? 1 : 0;
    }
    for (; i < before.size(); ++i)
        runs.append({ChangeRun::Kind::Same, before.at(i)});
    return grouped(runs);
}

ChangeRuns WordDiff::merged(const ChangeRuns &runs)
{
    ChangeRuns joined;
    for (const ChangeRun &run : runs) {
        if (run.text.isEmpty())
            continue;
        if (!joined.isEmpty() && joined.last().kind == run.kind)
            joined.last().text += run.text;
        else
            joined.append(run);
    }
    return joined;
}

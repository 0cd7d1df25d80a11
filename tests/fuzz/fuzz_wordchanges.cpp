// SPDX-License-Identifier: MIT
// Any text and any answer, as UTF-16 code units (lone surrogates, controls, marks without a base
// included): the pieces join up to the text, the changes give back both texts, and the changes
// followed piece by piece show only what came and end with both texts too.
#include "FuzzCheck.h"
#include "window/StreamingChanges.h"
#include "window/TextTokenizer.h"
#include "window/WordDiff.h"

#include <cstdint>

namespace {

QString side(const ChangeRuns &runs, ChangeRun::Kind other)
{
    QString text;
    for (const ChangeRun &run : runs) {
        if (run.kind != other)
            text += run.text;
    }
    return text;
}

} // namespace

// The input is the text, a zero code unit, then the answer; the first code unit of the input sets
// the size of the streamed pieces.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString input(reinterpret_cast<const QChar *>(data), static_cast<qsizetype>(size / 2));
    if (input.isEmpty())
        return 0;
    const qsizetype pieceSize = 1 + input.front().unicode() % 64;
    const QString rest = input.mid(1);
    const qsizetype zero = rest.indexOf(QChar(0));
    const QString text = zero < 0 ? rest : rest.left(zero);
    const QString answer = zero < 0 ? QString() : rest.mid(zero + 1);

    FuzzCheck::requireEqual(TextTokenizer::tokens(answer).join(QString()), answer, "the pieces join up to the text");
    const ChangeRuns whole = WordDiff::compare(text, answer);
    FuzzCheck::requireEqual(side(whole, ChangeRun::Kind::Inserted), text, "the changes keep the text");
    FuzzCheck::requireEqual(side(whole, ChangeRun::Kind::Deleted), answer, "the changes make the answer");

    StreamingChanges changes;
    changes.setText(text);
    ChangeRuns settled;
    ChangeRuns shown;
    for (qsizetype end = 0;; end = qMin(end + pieceSize, answer.size())) {
        const bool complete = end == answer.size();
        const StreamingChanges::Update update = changes.update(answer.left(end), complete);
        if (update.restart)
            settled.clear();
        settled += update.settled;
        shown = settled + update.pending;
        FuzzCheck::require(answer.left(end).startsWith(side(shown, ChangeRun::Kind::Deleted)), "only what came");
        FuzzCheck::require(text.startsWith(side(shown, ChangeRun::Kind::Inserted)), "the text up to where it is");
        if (complete)
            break;
    }
    FuzzCheck::requireEqual(side(shown, ChangeRun::Kind::Inserted), text, "streamed, the changes keep the text");
    FuzzCheck::requireEqual(side(shown, ChangeRun::Kind::Deleted), answer, "streamed, the changes make the answer");
    return 0;
}

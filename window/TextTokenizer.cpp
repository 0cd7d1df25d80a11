// SPDX-License-Identifier: MIT
#include "window/TextTokenizer.h"

#include <QTextBoundaryFinder>

namespace {

// A word or a run of blanks longer than this is cut into pieces of this length: the comparison
// and the settling of a streamed answer count pieces, and a line of megabytes without a blank
// would otherwise be one piece.
constexpr qsizetype kLongestPiece = 32;

enum class Class {
    Word,
    Blank,
    LineEnd,
    Single, // a piece of its own: punctuation, symbols, emoji, characters of scripts without spaces
};

char32_t firstCodePoint(QStringView cluster)
{
    const QChar first = cluster.front();
    if (first.isHighSurrogate() && cluster.size() > 1 && cluster.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(first, cluster.at(1));
    return first.unicode();
}

// Scripts written without spaces between words: each character is compared on its own.
bool unspacedScript(char32_t c)
{
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Khmer:
    case QChar::Script_Myanmar:
        return true;
    default:
        // The kana blocks' shared marks (the long vowel mark, the iteration marks) count as kana.
        return (c >= 0x3000 && c <= 0x30FF) || (c >= 0xFF66 && c <= 0xFF9F);
    }
}

Class classOf(QStringView cluster)
{
    const char32_t c = firstCodePoint(cluster);
    if (c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029 || c == 0x0B || c == 0x0C || c == 0x85)
        return Class::LineEnd;
    if (QChar::isSpace(c))
        return Class::Blank;
    if (unspacedScript(c))
        return Class::Single;
    if (QChar::isLetterOrNumber(c) || QChar::isMark(c))
        return Class::Word;
    return Class::Single;
}

bool isApostrophe(QStringView cluster)
{
    return cluster == u"'" || cluster == u"\u2019";
}

} // namespace

QStringList TextTokenizer::tokens(const QString &text)
{
    QStringList pieces;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    Class current = Class::Single;
    QString piece;
    // An apostrophe right after a word is held until the next cluster says whether the word goes
    // on ("don't") or ends there (the quote closing 'this').
    bool heldApostrophe = false;
    for (qsizetype end = clusters.toNextBoundary(); end > 0; end = clusters.toNextBoundary()) {
        const QStringView cluster = QStringView(text).mid(start, end - start);
        start = end;
        const Class kind = classOf(cluster);
        if (heldApostrophe) {
            heldApostrophe = false;
            if (kind == Class::Word) {
                piece += cluster;
                continue;
            }
            pieces.append(piece.chopped(1));
            piece = piece.right(1);
            current = Class::Single;
        }
        if (current == Class::Word && isApostrophe(cluster)) {
            piece += cluster;
            heldApostrophe = true;
            continue;
        }
        const bool joins = !piece.isEmpty() && kind == current && (kind == Class::Word || kind == Class::Blank)
            && piece.size() < kLongestPiece;
        if (!joins) {
            if (!piece.isEmpty())
                pieces.append(piece);
            piece.clear();
        }
        piece += cluster;
        current = kind;
    }
    if (heldApostrophe) {
        pieces.append(piece.chopped(1));
        piece = piece.right(1);
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces;
}

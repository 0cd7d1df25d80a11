// SPDX-License-Identifier: MIT
#include "window/PlainAnswerView.h"

#include <QMimeData>
#include <QTextCursor>

#include <algorithm>

namespace {

// What QTextCursor::insertText turns into a block break.
bool breaksBlock(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator || c.unicode() == 0xFDD0
        || c.unicode() == 0xFDD1;
}

bool isBlank(QChar c)
{
    return c.isSpace() && !breaksBlock(c) && c != QChar::LineSeparator;
}

} // namespace

PlainAnswerView::PlainAnswerView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    document()->setUndoRedoEnabled(false);
}

void PlainAnswerView::append(const QString &piece)
{
    moveCursor(QTextCursor::End, QTextCursor::MoveAnchor);
    insertPlainText(withDisplayBreaks(piece));
    moveCursor(QTextCursor::End, QTextCursor::MoveAnchor);
    m_answer.append(piece);
}

void PlainAnswerView::setAnswer(const QString &answer)
{
    clearDisplay();
    insertPlainText(withDisplayBreaks(answer));
    moveCursor(QTextCursor::End, QTextCursor::MoveAnchor);
    m_answer.setText(answer);
}

void PlainAnswerView::clearAnswer()
{
    clearDisplay();
    m_answer.clear();
}

void PlainAnswerView::clearDisplay()
{
    m_displayBreaks.clear();
    m_blockLength = 0;
    m_afterBlank = false;
    clear();
}

// Each break goes before a word, so the blank before it ends the block above, as a wrapped line
// would end; where no word starts for long, the break falls between two characters.
QString PlainAnswerView::withDisplayBreaks(const QString &piece)
{
    QString shown;
    shown.reserve(piece.size() + piece.size() / kSoftBlockLength + 1);
    int position = document()->characterCount() - 1;
    for (qsizetype i = 0; i < piece.size(); ++i) {
        const QChar c = piece.at(i);
        if (breaksBlock(c)) {
            shown += c;
            // A CR LF inside one piece is one break, as insertText reads it.
            if (!(c == QLatin1Char('\r') && i + 1 < piece.size() && piece.at(i + 1) == QLatin1Char('\n')))
                ++position;
            m_blockLength = 0;
            m_afterBlank = false;
            continue;
        }
        const bool blank = isBlank(c);
        const bool wordStarts = m_afterBlank && !blank && m_blockLength >= kSoftBlockLength;
        const bool tooLong = m_blockLength >= kHardBlockLength && !c.isLowSurrogate();
        if (wordStarts || tooLong) {
            m_displayBreaks.append(position);
            shown += QChar::ParagraphSeparator;
            ++position;
            m_blockLength = 0;
        }
        shown += c;
        ++position;
        ++m_blockLength;
        m_afterBlank = blank;
    }
    return shown;
}

// The selected text holds one character for each position, a block break as a paragraph
// separator: the breaks made for display are taken out by their positions.
QString PlainAnswerView::selectedAnswerText() const
{
    const QTextCursor shown = textCursor();
    if (!shown.hasSelection())
        return {};
    QString text = shown.selectedText();
    const int start = shown.selectionStart();
    const auto first = std::lower_bound(m_displayBreaks.cbegin(), m_displayBreaks.cend(), start);
    const auto last = std::lower_bound(first, m_displayBreaks.cend(), shown.selectionEnd());
    for (auto it = last; it != first;) {
        --it;
        text.remove(*it - start, 1);
    }
    return text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

QMimeData *PlainAnswerView::createMimeDataFromSelection() const
{
    auto *mime = new QMimeData;
    mime->setText(selectedAnswerText());
    return mime;
}

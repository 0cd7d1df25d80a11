// SPDX-License-Identifier: MIT
#include "window/PlainAnswerView.h"

#include <QMimeData>
#include <QTextCursor>

#include <algorithm>

namespace {

// What QTextCursor::insertText turns into a block break.
bool breaksBlock(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator
        || c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1;
}

bool isBlank(QChar c)
{
    return c.isSpace() && !breaksBlock(c) && c != QChar::LineSeparator;
}

void appendTo(QTextDocument *document, const QString &text)
{
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
}

} // namespace

PlainAnswerView::PlainAnswerView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    m_answer.setUndoRedoEnabled(false);
    document()->setUndoRedoEnabled(false);
}

void PlainAnswerView::append(const QString &piece)
{
    appendTo(&m_answer, piece);
    moveCursor(QTextCursor::End, QTextCursor::MoveAnchor);
    insertPlainText(withDisplayBreaks(piece));
    moveCursor(QTextCursor::End, QTextCursor::MoveAnchor);
}

void PlainAnswerView::setAnswer(const QString &answer)
{
    clearAnswer();
    append(answer);
}

void PlainAnswerView::clearAnswer()
{
    m_displayBreaks.clear();
    m_blockLength = 0;
    m_afterBlank = false;
    clear();
    m_answer.clear();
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

int PlainAnswerView::answerPosition(int shownPosition) const
{
    const auto before = std::lower_bound(m_displayBreaks.cbegin(), m_displayBreaks.cend(), shownPosition);
    return shownPosition - int(before - m_displayBreaks.cbegin());
}

QString PlainAnswerView::selectedAnswerText() const
{
    const QTextCursor shown = textCursor();
    if (!shown.hasSelection())
        return {};
    QTextCursor selection(const_cast<QTextDocument *>(&m_answer));
    selection.setPosition(answerPosition(shown.selectionStart()));
    selection.setPosition(answerPosition(shown.selectionEnd()), QTextCursor::KeepAnchor);
    return selection.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

QMimeData *PlainAnswerView::createMimeDataFromSelection() const
{
    auto *mime = new QMimeData;
    mime->setText(selectedAnswerText());
    return mime;
}

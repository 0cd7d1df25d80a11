// SPDX-License-Identifier: MIT
#include "window/PromptBox.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

PromptBox::PromptBox(QWidget *parent)
    : QPlainTextEdit(parent)
{
    connect(document(), &QTextDocument::contentsChanged, this, &PromptBox::promptChanged);
}

PromptBox::Escape PromptBox::pressEscape()
{
    if (m_escapeWarned || !holdsTyping())
        return Escape::Closes;
    m_escapeWarned = true;
    return Escape::Warns;
}

void PromptBox::promptChanged()
{
    if (!m_escapeWarned)
        return;
    m_escapeWarned = false;
    emit warningTakenBack();
}

bool PromptBox::holdsTyping() const
{
    return !isReadOnly() && promptText() != m_promptSource;
}

// The editor's own plain text turns no-break spaces into blanks and line and paragraph
// separators into line feeds. Its raw text keeps every character, but holds a paragraph
// separator, a CR or a CR LF as the break between two of its blocks: those are line feeds here.
// Text the window put in and the user left alone goes out as it was given.
QString PromptBox::promptText() const
{
    const QString held = document()->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    QString source = m_promptSource;
    source.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'))
        .replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return held == source ? m_promptSource : held;
}

void PromptBox::setPromptSource(const QString &text)
{
    m_promptSource = text;
}

void PromptBox::insertPrompt(const QString &prompt)
{
    const bool atEnd = textCursor().atEnd();
    const QString before = promptText();
    insertPlainText(prompt);
    setPromptSource(atEnd ? before + prompt : promptText());
}

void PromptBox::holdUnsent(const QString &prompt, qsizetype caretAt)
{
    const qsizetype start = promptText().size();
    insertPrompt(prompt);
    setReadOnly(false);
    moveCursor(QTextCursor::End, QTextCursor::MoveAnchor);
    if (caretAt >= 0 && caretAt < prompt.size()) {
        QTextCursor cursor = textCursor();
        cursor.setPosition(int(start + caretAt));
        setTextCursor(cursor);
    }
    setFocus(Qt::OtherFocusReason);
}

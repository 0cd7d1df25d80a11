// SPDX-License-Identifier: MIT
#include "window/AnswerText.h"

QString AnswerText::text() const
{
    if (!m_text.contains(QLatin1Char('\r')) && !m_text.contains(QChar::ParagraphSeparator))
        return m_text;
    QString text = m_text;
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'))
        .replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

void AnswerText::append(const QString &piece)
{
    m_text += piece;
    emit changed();
}

void AnswerText::setText(const QString &text)
{
    m_text = text;
    ++m_answerCount;
    emit changed();
}

void AnswerText::clear()
{
    m_text.clear();
    ++m_answerCount;
    emit changed();
}

// SPDX-License-Identifier: MIT
#include "window/AnswerViewMemory.h"

void AnswerViewMemory::choose(AnswerView view)
{
    m_last = view;
    if (view != AnswerView::Changes)
        m_lastPlainOrFormatted = view;
}

AnswerView AnswerViewMemory::remembered(bool changesOffered) const
{
    return m_last == AnswerView::Changes && !changesOffered ? m_lastPlainOrFormatted : m_last;
}

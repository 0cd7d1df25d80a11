// SPDX-License-Identifier: MIT
#pragma once

#include "window/AnswerView.h"

// The view the user chose last in any of the windows that share this memory: new windows open
// with it. The program's windows share one (WindowUi holds it); a window made without one has its
// own. Changes is shown only where there is a captured selection to compare with: elsewhere the
// plain or formatted view chosen last stands in for it.
class AnswerViewMemory final
{
public:
    AnswerView lastChosen() const { return m_last; }
    void choose(AnswerView view);
    // The last choice, as far as a window offers it.
    AnswerView remembered(bool changesOffered) const;
    // The plain or formatted view chosen last, for a window that cannot show the changes.
    AnswerView plainOrFormatted() const { return m_lastPlainOrFormatted; }

private:
    AnswerView m_last = AnswerView::Plain;
    AnswerView m_lastPlainOrFormatted = AnswerView::Plain;
};

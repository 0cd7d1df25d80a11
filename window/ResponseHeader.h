// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>

class AnswerControls;
class AnswerPane;
class QHBoxLayout;

// The row above the answer: its title, the copy icon and the choice of view at the left; stepping
// between the answers, Try again and the changes legend at the right.
class ResponseHeader final
{
    Q_DECLARE_TR_FUNCTIONS(ResponseHeader)

public:
    // The row, for the window to lay out; the widgets are pane's and controls'.
    static QHBoxLayout *build(const AnswerPane &pane, const AnswerControls &controls);
};

// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QWidget;

// Where the user would copy from in a window: the text view with the keyboard focus, else the
// first of the views shown with a selection (the answer as shown comes before the prompt).
namespace SelectionToCopy {

// views: each text view with what is selected in it, in that order; focused: the window's focus
// widget, or null. Empty when nothing shown is selected. A paragraph break reads as the line feed it
// was typed or received as.
QString pick(const QList<QPair<const QWidget *, QString>> &views, const QWidget *focused);

} // namespace SelectionToCopy

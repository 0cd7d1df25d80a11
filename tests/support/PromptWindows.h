// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>

class CustomQPushButton;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QuillvaneWindow;

// The program's prompt windows and the parts of one that a test reads or clicks, found as a
// user would find them: by what they show and where they stand.
namespace PromptWindows {

// The prompt windows on screen.
QList<QuillvaneWindow *> visible();

// Every prompt window, shown or hidden.
QList<QuillvaneWindow *> all();

// The first button of the window with exactly this text; null when there is none.
CustomQPushButton *button(QuillvaneWindow &window, const QString &text);

// The window's two editors, top to bottom: the prompt, then the answer. Editors at the same
// height (a window not laid out yet) keep the order of the window's children.
QList<QPlainTextEdit *> editors(QuillvaneWindow &window);

QPlainTextEdit *promptEditor(QuillvaneWindow &window);

// The view of a reasoning model's thinking, which is neither of the two.
QPlainTextEdit *thinkingEditor(QuillvaneWindow &window);

// The lower of the two editors.
QPlainTextEdit *answerEditor(QuillvaneWindow &window);

// The status line under the answer: neither the heading, nor the loader, nor a CustomQLabel, nor
// the answer's place among the answers ("2 of 3").
QLabel *statusLabel(QuillvaneWindow &window);

// One of the joined buttons that choose how the answer is shown: "Plain", "Formatted" or "Changes".
QPushButton *viewButton(QuillvaneWindow &window, const QString &text);

} // namespace PromptWindows

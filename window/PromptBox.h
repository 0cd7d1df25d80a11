// SPDX-License-Identifier: MIT
#pragma once

#include <QPlainTextEdit>
#include <QString>

// The prompt editor of the window. It knows which part of its text the user typed: what the window
// put in or sent is not typing, whatever the user typed beside it is. That typing is not thrown away
// by a single stray Escape: the first press with typing in the box warns, the next one closes.
class PromptBox final : public QPlainTextEdit
{
    Q_OBJECT

public:
    enum class Escape {
        Closes,
        Warns,
    };

    explicit PromptBox(QWidget *parent = nullptr);

    // What the box holds, every character kept (line ends as line feeds).
    QString promptText() const;
    // Text the user typed into the box and has not sent.
    bool holdsTyping() const;
    // The window has put text into the box, or sent it: nothing of it is the user's typing.
    void setPromptSource(const QString &text);
    // Added where the caret is, as a capture adds it; the text is kept exactly as given.
    void insertPrompt(const QString &prompt);
    // Adds prompt and opens the box for editing with the focus, the caret at caretAt of prompt, or
    // at the end when caretAt is -1.
    void holdUnsent(const QString &prompt, qsizetype caretAt = -1);

    // Escape was pressed in the window: whether that closes it or only warns.
    Escape pressEscape();

signals:
    // The user typed on after a warning: the next Escape warns again.
    void warningTakenBack();

private:
    void promptChanged();

    // The box's text as the window last put it there or sent it.
    QString m_promptSource;
    // Escape was pressed once with typing in the box; the next one closes.
    bool m_escapeWarned = false;
};

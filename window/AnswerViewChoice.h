// SPDX-License-Identifier: MIT
#pragma once

#include "window/AnswerView.h"

#include <QWidget>

#include <array>
#include <functional>

class QPushButton;

// The row of three joined buttons that chooses how the window shows its answer: "Plain",
// "Formatted" and "Changes" (the last only where there is a text to compare the answer with).
class AnswerViewChoice final : public QWidget
{
    Q_OBJECT

public:
    using Chosen = std::function<void(AnswerView)>;

    explicit AnswerViewChoice(QWidget *parent = nullptr);

    // Told when the user picks a view (not when setView() shows one).
    void setChosenHandler(Chosen chosen);
    void setView(AnswerView view);
    AnswerView view() const;
    void setChangesAvailable(bool available);
    bool changesAvailable() const;

    // The rules of its look, added to the application's style sheet.
    static QString styleSheet();

private:
    QPushButton *button(AnswerView view) const;

    std::array<QPushButton *, 3> m_buttons{};
    Chosen m_chosen;
};

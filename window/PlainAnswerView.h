// SPDX-License-Identifier: MIT
#pragma once

#include "window/AnswerText.h"

#include <QList>
#include <QPlainTextEdit>

class QMimeData;

// The answer as received, which the other views render from answerText(). What is shown is the
// same text, except that a paragraph longer than a few thousand characters is shown in blocks of
// that size, each starting at a word: Qt lays a paragraph out again whole at every change, so an
// answer without line breaks would otherwise cost more with every piece that streams in. A copy
// gives the answer's own text, without those breaks.
class PlainAnswerView final : public QPlainTextEdit
{
public:
    explicit PlainAnswerView(QWidget *parent = nullptr);

    const AnswerText *answerText() const { return &m_answer; }
    // Appends at the very end, even when the user has moved the caret or selected text.
    void append(const QString &piece);
    void setAnswer(const QString &answer);
    void clearAnswer();
    // The selection as the answer has it, line breaks as line feeds.
    QString selectedAnswerText() const;

    // A paragraph is shown broken before the first word that starts after this many characters,
    // or after kHardBlockLength characters where no word starts.
    static constexpr int kSoftBlockLength = 2048;
    static constexpr int kHardBlockLength = 4096;

protected:
    QMimeData *createMimeDataFromSelection() const override;

private:
    QString withDisplayBreaks(const QString &piece);
    void clearDisplay();

    AnswerText m_answer;
    // Where the shown text has a block break the answer does not have, in ascending order.
    QList<int> m_displayBreaks;
    // What the shown text's last block holds: its length and whether it ends in a blank.
    int m_blockLength = 0;
    bool m_afterBlank = false;
};

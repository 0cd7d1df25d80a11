// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QTextEdit;
class QToolButton;

// The window's status line: a note, the loading phrase, an error, shown whole. A long text (a
// service's JSON dump) shows its first kShownLines lines, cut with "…"; Details opens the whole
// text in a small scrolling box, where it can be selected and copied. Neither takes the prompt's and the answer's
// room: the line is never higher than its lines, the box never higher than kDetailsHeight.
// It stands in for a label: its colour is a style sheet for QLabel, held by its line of text, and
// hiding it hides that line too.
class StatusLine final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kShownLines = 3;
    static constexpr int kDetailsHeight = 110;

    explicit StatusLine(QWidget *parent = nullptr);

    // The whole text, as given.
    QString text() const { return m_text; }
    void setText(const QString &text);

    QSize sizeHint() const override;
    void setVisible(bool visible) override;
    // The line's own, in place of QWidget's: nothing else of it takes the colour.
    void setStyleSheet(const QString &styleSheet);
    QString styleSheet() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showLines();
    int linesHeight() const;
    void showDetails(bool shown);

    QString m_text;
    bool m_long = false;
    QLabel *m_line = nullptr;
    QToolButton *m_detailsButton = nullptr;
    QTextEdit *m_details = nullptr;
    int m_linesWidth = -1;
};

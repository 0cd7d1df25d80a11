// SPDX-License-Identifier: MIT
#pragma once

#include <QTextBrowser>
#include <QTimer>

// Shows the Markdown held as plain text by another document, rendered, and follows it while it
// grows: re-rendered at most every 100 ms while shown, keeping the reader's scroll position.
// Links open in the browser only when clicked, and only https ones.
class FormattedAnswerView final : public QTextBrowser
{
public:
    explicit FormattedAnswerView(const QTextDocument *source, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void sourceChanged();
    void renderAnswer();
    void placeScrollBar();
    void scrolled(int value);
    void openLink(const QUrl &url);

    const QTextDocument *m_source;
    QTimer m_renderTimer;
    bool m_stale = true;
    // Where the reader put the scroll bar: following the end, or kept at a value.
    bool m_followEnd = true;
    int m_readerValue = 0;
    bool m_placing = false;
};

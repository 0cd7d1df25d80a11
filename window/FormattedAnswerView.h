// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QTextBrowser>
#include <QTimer>

#include <memory>

class AnswerDocument;
class AnswerText;

// Shows the Markdown answer held by another object, rendered, and follows it while it
// grows: re-rendered at most every 100 ms while shown, keeping the reader's scroll position.
// A short answer is rendered on the spot; a longer one on a thread of its own, the view showing
// the rendering before (or, for a new answer, a note that it is being formatted) meanwhile.
// Links open in the browser only when clicked, and only https ones.
class FormattedAnswerView final : public QTextBrowser
{
    Q_DECLARE_TR_FUNCTIONS(FormattedAnswerView)

public:
    explicit FormattedAnswerView(const AnswerText *source, QWidget *parent = nullptr);
    ~FormattedAnswerView() override;

    // Answers up to this many characters are rendered on the GUI thread (a few milliseconds).
    static constexpr int kRenderHereLength = 4096;
    // Whether a rendering runs off the GUI thread.
    bool isRendering() const { return m_rendering; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Ticket;
    struct Rendering;

    void sourceChanged();
    void renderAnswer();
    void renderElsewhere(const QString &markdown);
    void rendered(Rendering &result);
    void install(AnswerDocument *document);
    void showFormattingNote();
    void placeScrollBar();
    void followEnd();
    void scrolled(int value);
    void openLink(const QUrl &url);

    const AnswerText *m_source;
    QTimer m_renderTimer;
    QTimer m_followTimer;
    bool m_stale = true;
    bool m_rendering = false;
    // The document shown is of another answer than the source's.
    bool m_otherAnswer = true;
    // Counts the answers the source has begun; a rendering of an earlier one is not shown.
    quint64 m_answerCount = 0;
    std::shared_ptr<Ticket> m_ticket;
    // Where the reader put the scroll bar: following the end, or kept at a value.
    bool m_followEnd = true;
    int m_readerValue = 0;
    bool m_placing = false;
};

// SPDX-License-Identifier: MIT
#include "window/FormattedAnswerView.h"

#include "window/AnswerDocument.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextCursor>
#include <QUrl>

namespace {

constexpr int kRenderInterval = 100;
// A rendering may take this share of the time at most while an answer streams.
constexpr int kRenderShareDivisor = 5;

} // namespace

FormattedAnswerView::FormattedAnswerView(const QTextDocument *source, QWidget *parent)
    : QTextBrowser(parent)
    , m_source(source)
{
    // The browser would otherwise follow links itself, loading local files into the view.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setDocument(new AnswerDocument(this));

    m_renderTimer.setSingleShot(true);
    m_renderTimer.setInterval(kRenderInterval);
    connect(&m_renderTimer, &QTimer::timeout, this, &FormattedAnswerView::renderAnswer);
    connect(m_source, &QTextDocument::contentsChanged, this, &FormattedAnswerView::sourceChanged);
    connect(this, &QTextBrowser::anchorClicked, this, &FormattedAnswerView::openLink);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, this, &FormattedAnswerView::scrolled);
    // Emitted before the bar clamps its value to a shorter range, and again as the layout of a
    // long answer completes in steps: each time the reader's place is put back.
    connect(verticalScrollBar(), &QAbstractSlider::rangeChanged, this, &FormattedAnswerView::placeScrollBar);
}

// Shown again after the plain view was on top: catch up before the first paint.
void FormattedAnswerView::showEvent(QShowEvent *event)
{
    QTextBrowser::showEvent(event);
    if (m_stale)
        renderAnswer();
}

// Pieces of a streamed answer arrive many times a second; they are rendered together when the
// timer runs out, and not at all while the plain view is on top.
void FormattedAnswerView::sourceChanged()
{
    m_stale = true;
    if (m_source->isEmpty()) {
        // A new answer starts: the place in the old one means nothing for it.
        m_followEnd = true;
        m_readerValue = 0;
    }
    if (isVisible() && !m_renderTimer.isActive())
        m_renderTimer.start();
}

// The whole answer is parsed again: a piece can change what came before it (a list that turns
// out to go on, a code fence that closes). The new document replaces the old in one step, so
// the view is painted once, with the new text.
void FormattedAnswerView::renderAnswer()
{
    QElapsedTimer cost;
    cost.start();
    m_renderTimer.stop();
    m_stale = false;
    // The raw text keeps no-break spaces and line separators, which the plain text turns into
    // blanks and line feeds; a paragraph separator is the break between two of its blocks.
    const QString markdown = m_source->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    const QTextCursor oldCursor = textCursor();

    QTextDocument *old = document();
    {
        const QScopedValueRollback<bool> placing(m_placing, true);
        setDocument(AnswerDocument::fromMarkdown(markdown, font(), palette(), this));
        if (oldCursor.hasSelection()) {
            const int end = document()->characterCount() - 1;
            QTextCursor selection(document());
            selection.setPosition(qMin(oldCursor.anchor(), end));
            selection.setPosition(qMin(oldCursor.position(), end), QTextCursor::KeepAnchor);
            setTextCursor(selection);
        }
    }
    if (old->parent() == this)
        delete old;
    placeScrollBar();
    // Qt's Markdown reader takes time that grows faster than the answer (tables most of all):
    // a long answer is rendered less often, so the window keeps answering the reader.
    m_renderTimer.setInterval(qMax(kRenderInterval, int(cost.elapsed()) * (kRenderShareDivisor - 1)));
}

void FormattedAnswerView::placeScrollBar()
{
    if (m_placing)
        return;
    const QScopedValueRollback<bool> placing(m_placing, true);
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(m_followEnd ? bar->maximum() : m_readerValue);
}

// Only the reader's own moves count; the view's placing is not a choice of where to read.
void FormattedAnswerView::scrolled(int value)
{
    if (m_placing)
        return;
    m_readerValue = value;
    m_followEnd = value >= verticalScrollBar()->maximum();
}

// Only a click gets here (links are never followed on their own). Of the schemes an answer can
// name, only https opens: no plain http, local files, mail or script addresses.
void FormattedAnswerView::openLink(const QUrl &url)
{
    if (url.scheme() == QLatin1String("https") && !url.host().isEmpty())
        QDesktopServices::openUrl(url);
}

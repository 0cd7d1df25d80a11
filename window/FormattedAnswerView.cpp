// SPDX-License-Identifier: MIT
#include "window/FormattedAnswerView.h"

#include "window/AnswerDocument.h"
#include "window/AnswerText.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QThreadPool>
#include <QUrl>

#include <utility>

namespace {

constexpr int kRenderInterval = 100;
// A rendering may take this share of the time at most while an answer streams.
constexpr int kRenderShareDivisor = 5;
const QColor kNoteColour(0x9D, 0xA9, 0xB5);
constexpr int kLayoutPollMs = 30;

// One thread renders for every window: a rendering is never needed sooner than the one before.
// A rendering still running when the program ends is waited for before the application goes,
// whose fonts it uses.
QThreadPool &renderThread()
{
    static QThreadPool pool;
    static const bool joined = [] {
        pool.setMaxThreadCount(1);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
            pool.clear();
            pool.waitForDone();
        });
        return true;
    }();
    Q_UNUSED(joined)
    return pool;
}

} // namespace

// How a rendering finished elsewhere finds its view: the view, while it lives, is reached under
// the lock, so it cannot go between the check and the posting; a result posted to a view that
// goes afterwards is dropped with the view's events.
struct FormattedAnswerView::Ticket
{
    QMutex mutex;
    FormattedAnswerView *view = nullptr;
};

// Deleted with the posted call when no view takes it; the document lives on the view's thread.
struct FormattedAnswerView::Rendering
{
    ~Rendering() { delete document; }
    AnswerDocument *document = nullptr;
    qint64 costMs = 0;
    quint64 answer = 0;
};

FormattedAnswerView::FormattedAnswerView(const AnswerText *source, QWidget *parent)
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
    m_followTimer.setSingleShot(true);
    m_followTimer.setInterval(kLayoutPollMs);
    connect(&m_followTimer, &QTimer::timeout, this, &FormattedAnswerView::followEnd);
    connect(m_source, &AnswerText::changed, this, &FormattedAnswerView::sourceChanged);
    connect(this, &QTextBrowser::anchorClicked, this, &FormattedAnswerView::openLink);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, this, &FormattedAnswerView::scrolled);
    // Emitted before the bar clamps its value to a shorter range, and again as the layout of a
    // long answer completes in steps: each time the reader's place is put back.
    connect(verticalScrollBar(), &QAbstractSlider::rangeChanged, this, &FormattedAnswerView::placeScrollBar);
}

FormattedAnswerView::~FormattedAnswerView()
{
    if (m_ticket) {
        const QMutexLocker lock(&m_ticket->mutex);
        m_ticket->view = nullptr;
    }
}

// Shown again after the plain view was on top: catch up before the first paint.
void FormattedAnswerView::showEvent(QShowEvent *event)
{
    QTextBrowser::showEvent(event);
    if (m_stale)
        renderAnswer();
    else
        placeScrollBar();
}

// Pieces of a streamed answer arrive many times a second; they are rendered together when the
// timer runs out, and not at all while the plain view is on top.
void FormattedAnswerView::sourceChanged()
{
    m_stale = true;
    if (m_source->answerCount() != m_answerCount) {
        // A new answer starts, or another is stepped to: the place in the old one means nothing
        // for it, and its rendering is not shown for the new one.
        m_followEnd = true;
        m_readerValue = 0;
        m_otherAnswer = true;
        m_answerCount = m_source->answerCount();
    }
    if (isVisible() && !m_renderTimer.isActive())
        m_renderTimer.start();
}

// The whole answer is parsed again: a piece can change what came before it (a list that turns
// out to go on, a code fence that closes). The new document replaces the old in one step, so
// the view is painted once, with the new text.
void FormattedAnswerView::renderAnswer()
{
    m_renderTimer.stop();
    if (m_rendering) {
        // The running rendering is followed by one of what the answer holds then.
        m_stale = true;
        return;
    }
    m_stale = false;
    const QString markdown = m_source->text();
    if (markdown.size() > kRenderHereLength) {
        renderElsewhere(markdown);
        return;
    }
    QElapsedTimer cost;
    cost.start();
    install(AnswerDocument::fromMarkdown(markdown, font(), palette(), this));
    // Qt's Markdown reader takes time that grows faster than the answer (tables most of all):
    // a long answer is rendered less often, so the window keeps answering the reader.
    m_renderTimer.setInterval(qMax(kRenderInterval, int(cost.elapsed()) * (kRenderShareDivisor - 1)));
}

void FormattedAnswerView::renderElsewhere(const QString &markdown)
{
    if (!m_ticket) {
        m_ticket = std::make_shared<Ticket>();
        m_ticket->view = this;
    }
    m_rendering = true;
    if (m_otherAnswer)
        showFormattingNote();
    QThread *const viewThread = thread();
    renderThread().start(
        [ticket = m_ticket, markdown, font = font(), palette = palette(), viewThread, answer = m_answerCount] {
            QElapsedTimer cost;
            cost.start();
            auto result = std::make_shared<Rendering>();
            result->document = AnswerDocument::fromMarkdown(markdown, font, palette);
            result->document->moveToThread(viewThread);
            result->costMs = cost.elapsed();
            result->answer = answer;
            const QMutexLocker lock(&ticket->mutex);
            if (FormattedAnswerView *view = ticket->view)
                QMetaObject::invokeMethod(
                    view, [view, result] { view->rendered(*result); }, Qt::QueuedConnection);
        });
}

void FormattedAnswerView::rendered(Rendering &result)
{
    m_rendering = false;
    // Of an answer that has gone since: the new one's rendering follows.
    if (result.answer == m_answerCount) {
        result.document->setParent(this);
        install(std::exchange(result.document, nullptr));
    }
    m_renderTimer.setInterval(qMax(kRenderInterval, int(result.costMs) * (kRenderShareDivisor - 1)));
    if (m_stale && isVisible() && !m_renderTimer.isActive())
        m_renderTimer.start();
}

// Replaces the document shown, keeping the reader's selection and place.
void FormattedAnswerView::install(AnswerDocument *document)
{
    m_otherAnswer = false;
    const QTextCursor oldCursor = textCursor();
    QTextDocument *old = this->document();
    {
        const QScopedValueRollback<bool> placing(m_placing, true);
        setDocument(document);
        if (oldCursor.hasSelection()) {
            const int end = document->characterCount() - 1;
            QTextCursor selection(document);
            selection.setPosition(qMin(oldCursor.anchor(), end));
            selection.setPosition(qMin(oldCursor.position(), end), QTextCursor::KeepAnchor);
            setTextCursor(selection);
        }
    }
    if (old->parent() == this)
        delete old;
    placeScrollBar();
}

// A new answer too long to render on the spot: the view says so until its rendering comes.
void FormattedAnswerView::showFormattingNote()
{
    auto *note = new AnswerDocument(this);
    note->setDefaultFont(font());
    QTextCharFormat muted;
    muted.setForeground(kNoteColour);
    muted.setFontItalic(true);
    QTextCursor(note).insertText(tr("Formatting the answer\u2026"), muted);
    QTextDocument *old = document();
    {
        const QScopedValueRollback<bool> placing(m_placing, true);
        setDocument(note);
    }
    if (old->parent() == this)
        delete old;
}

// Qt lays a long document out in steps, guessing the height of what is not laid out yet; a view
// put at that guessed end lays the whole document out for its next paint. Following the end
// waits until the steps have reached the last block.
void FormattedAnswerView::placeScrollBar()
{
    if (m_placing)
        return;
    if (m_followEnd) {
        m_followTimer.start();
        return;
    }
    const QScopedValueRollback<bool> placing(m_placing, true);
    verticalScrollBar()->setValue(m_readerValue);
}

void FormattedAnswerView::followEnd()
{
    // Hidden, nothing is laid out: showing the view again places it.
    if (!m_followEnd || !isVisible())
        return;
    if (document()->lastBlock().layout()->lineCount() == 0) {
        m_followTimer.start();
        return;
    }
    const QScopedValueRollback<bool> placing(m_placing, true);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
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

// SPDX-License-Identifier: MIT
#include "window/AnswerPane.h"

#include "window/AnswerText.h"
#include "window/AnswerViewChoice.h"
#include "window/AnswerViewMemory.h"
#include "window/ChangesLegend.h"
#include "window/ChangesView.h"
#include "window/CustomQLabel.h"
#include "window/FormattedAnswerView.h"
#include "window/PlainAnswerView.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QTextCursor>

#include <algorithm>
#include <utility>

namespace {

// Thinking is muted beside the answer: the sheet's text colour for disabled widgets.
const QLatin1String kThinkingLabelStyle("QLabel { color: #9DA9B5; font-style: italic; }");
const QLatin1String kThinkingTextStyle("QPlainTextEdit { color: #9DA9B5; }");
constexpr int kThinkingHeight = 120;

} // namespace

AnswerPane::AnswerPane(std::shared_ptr<AnswerViewMemory> views, QObject *parent)
    : QObject(parent)
    , m_memory(std::move(views))
{
    m_clipboardLabel = new CustomQLabel;
    m_clipboardLabel->setPixmap(QPixmap(QStringLiteral(":/resources/clipboard.png")));
    m_clipboardLabel->setToolTip(tr("Copy response to clipboard"));
    m_clipboardLabel->setHidden(true);
    // Keeps its place while hidden, so the toggle beside it does not move when it appears.
    QSizePolicy clipboardPolicy = m_clipboardLabel->sizePolicy();
    clipboardPolicy.setRetainSizeWhenHidden(true);
    m_clipboardLabel->setSizePolicy(clipboardPolicy);
    m_viewChoice = new AnswerViewChoice;
    m_viewChoice->setHidden(true);
    m_changesLegend = new ChangesLegend;
    m_changesLegend->setHidden(true);

    // The plain editor holds the answer as received; the other views render what it holds.
    m_responseEdit = new PlainAnswerView;
    m_formattedView = new FormattedAnswerView(m_responseEdit->answerText());
    m_changesView = new ChangesView(m_responseEdit->answerText());
    m_responseArea = new QWidget;
    m_responseViews = new QStackedLayout;
    m_responseViews->addWidget(m_responseEdit);
    m_responseViews->addWidget(m_formattedView);
    m_responseViews->addWidget(m_changesView);
    m_responseArea->setLayout(m_responseViews);
    showView(rememberedView());

    m_viewChoice->setChosenHandler([this](AnswerView view) { chosenView(view); });
    connect(m_responseEdit->answerText(), &AnswerText::changed, this, &AnswerPane::responseChanged);
}

QWidget *AnswerPane::views() const
{
    return m_responseArea;
}

void AnswerPane::setAnswer(const QString &answer)
{
    m_responseEdit->setAnswer(answer);
}

void AnswerPane::append(const QString &piece)
{
    m_responseEdit->append(piece);
}

void AnswerPane::clearAnswer()
{
    m_responseEdit->clearAnswer();
}

bool AnswerPane::hasAnswer() const
{
    return !m_responseEdit->answerText()->isEmpty();
}

void AnswerPane::setAnswerComplete(bool complete)
{
    m_changesView->setAnswerComplete(complete);
}

void AnswerPane::showCopy()
{
    m_clipboardLabel->setHidden(false);
}

// The answer as it came: the editor's plain text would turn its no-break spaces into blanks.
void AnswerPane::copy(const QString &answer)
{
    QGuiApplication::clipboard()->setText(answer, QClipboard::Clipboard);
}

void AnswerPane::setCapturedSelection(const QString &selection)
{
    m_capturedSelection = selection;
    m_viewChoice->setChangesAvailable(!selection.isEmpty());
    m_changesView->setText(selection);
    // Changes shown already (a Proofread key) stay; otherwise the pane follows the last choice.
    if (shownView() != AnswerView::Changes || selection.isEmpty())
        showView(rememberedView());
}

void AnswerPane::showView(AnswerView view)
{
    if (view == AnswerView::Changes && m_capturedSelection.isEmpty())
        view = m_memory->plainOrFormatted();
    m_viewChoice->setView(view);
    QWidget *const views[] = {m_responseEdit, m_formattedView, m_changesView};
    m_responseViews->setCurrentWidget(views[int(view)]);
    m_changesLegend->setVisible(view == AnswerView::Changes && !m_viewChoice->isHidden());
}

AnswerView AnswerPane::shownView() const
{
    if (m_responseViews->currentWidget() == m_changesView)
        return AnswerView::Changes;
    return m_responseViews->currentWidget() == m_formattedView ? AnswerView::Formatted : AnswerView::Plain;
}

AnswerView AnswerPane::rememberedView() const
{
    return m_memory->remembered(!m_capturedSelection.isEmpty());
}

void AnswerPane::refreshChanges()
{
    m_changesView->refresh();
}

void AnswerPane::setChangesFirst()
{
    openInChanges();
}

void AnswerPane::openInChanges()
{
    showView(AnswerView::Changes);
}

void AnswerPane::chosenView(AnswerView view)
{
    m_memory->choose(view);
    showView(view);
}

// The choice of view appears with the first text of an answer and stays, like the copy icon.
void AnswerPane::responseChanged()
{
    if (m_viewChoice->isHidden() && hasAnswer()) {
        m_viewChoice->setHidden(false);
        m_changesLegend->setVisible(shownView() == AnswerView::Changes);
    }
}

void AnswerPane::appendThinking(const QString &piece)
{
    addThinkingView();
    m_thinkingEdit->moveCursor(QTextCursor::End, QTextCursor::MoveAnchor);
    m_thinkingEdit->insertPlainText(piece);
    m_thinkingEdit->moveCursor(QTextCursor::End, QTextCursor::MoveAnchor);
}

void AnswerPane::clearThinking()
{
    if (!m_thinkingEdit)
        return;
    m_thinkingEdit->clear();
    m_thinkingEdit->setHidden(true);
    m_thinkingLabel->setHidden(true);
}

// Made for the first thinking that comes: a window of a model that does not think has no part
// for it. Above the answer, one line, opened on a click, never in the answer's views.
void AnswerPane::addThinkingView()
{
    if (m_thinkingEdit)
        return;
    auto *column = qobject_cast<QVBoxLayout *>(m_responseArea->parentWidget()->layout());
    const int answerAt = column->indexOf(m_responseArea);
    m_thinkingLabel = new CustomQLabel;
    m_thinkingLabel->setTextFormat(Qt::PlainText);
    m_thinkingLabel->setStyleSheet(kThinkingLabelStyle);
    m_thinkingLabel->setToolTip(tr("Show or hide what the model thought before answering"));
    column->insertWidget(answerAt, m_thinkingLabel);
    m_thinkingEdit = new QPlainTextEdit;
    m_thinkingEdit->setObjectName(QStringLiteral("thinking"));
    m_thinkingEdit->setReadOnly(true);
    m_thinkingEdit->setStyleSheet(kThinkingTextStyle);
    m_thinkingEdit->setMaximumHeight(kThinkingHeight);
    m_thinkingEdit->setHidden(true);
    column->insertWidget(answerAt + 1, m_thinkingEdit);
    connect(m_thinkingLabel, &CustomQLabel::clicked, this, &AnswerPane::clickedThinkingLabel);
}

void AnswerPane::showThinkingLine(bool stillThinking)
{
    m_stillThinking = stillThinking;
    const QString arrow = m_thinkingEdit->isHidden() ? QStringLiteral("\u25B8 ") : QStringLiteral("\u25BE ");
    m_thinkingLabel->setText(arrow + (stillThinking ? tr("Thinking\u2026") : tr("Thinking")));
    m_thinkingLabel->setHidden(false);
}

bool AnswerPane::isThinkingExpanded() const
{
    return m_thinkingEdit && !m_thinkingEdit->isHidden();
}

void AnswerPane::setThinkingExpanded(bool expanded)
{
    if (!m_thinkingEdit)
        return;
    m_thinkingEdit->setHidden(!expanded);
    if (!m_thinkingEdit->document()->isEmpty())
        showThinkingLine(m_stillThinking);
}

void AnswerPane::clickedThinkingLabel()
{
    setThinkingExpanded(!isThinkingExpanded());
}

// The changes view gives what the answer has of its selection: no deleted words, no marks.
QList<QPair<const QWidget *, QString>> AnswerPane::selections() const
{
    return {
        {m_changesView, m_changesView->selectedAnswerText()},
        {m_formattedView, m_formattedView->textCursor().selectedText()},
        {m_responseEdit, m_responseEdit->selectedAnswerText()},
    };
}

// As high from the first show on as the tallest of what it may show, once the style has sized
// them: Try again and the stepper appearing with an answer must not push the boxes below down.
void AnswerPane::fitHeader(QBoxLayout *header)
{
    if (std::exchange(m_headerFitted, true))
        return;
    int height = 0;
    for (int i = 0; i < header->count(); ++i) {
        QWidget *widget = header->itemAt(i)->widget();
        if (!widget)
            continue;
        widget->ensurePolished();
        height = std::max({height, widget->sizeHint().height(), widget->minimumHeight()});
    }
    header->addStrut(height);
}

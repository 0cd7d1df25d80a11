// SPDX-License-Identifier: MIT
#include "window/QuillvaneWindow.h"

#include "api/Conversation.h"
#include "api/QuillvaneApi.h"
#include "api/QuillvaneConfig.h"
#include "window/AnswerControls.h"
#include "window/AnswerPane.h"
#include "window/AnswerViewMemory.h"
#include "window/ChatPage.h"
#include "window/CustomQLabel.h"
#include "window/CustomQPushButton.h"
#include "window/FailureNote.h"
#include "window/LoadingPhrase.h"
#include "window/PromptBox.h"
#include "window/ResponseHeader.h"
#include "window/SelectionToCopy.h"
#include "window/StatusReport.h"
#include "window/WindowBottomRow.h"
#include "window/WindowLook.h"

#include <QDebug>
#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QPair>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kMinimumWidth = 750;
constexpr int kMinimumHeight = 500;

} // namespace

QuillvaneWindow::QuillvaneWindow(
    QNetworkAccessManager &network, SettingsProvider settingsProvider, Presentation presentation,
    std::shared_ptr<AnswerViewMemory> views)
    : QuillvaneWindow(
        std::make_unique<Conversation>(network), std::move(settingsProvider), presentation, std::move(views))
{
}

QuillvaneWindow::QuillvaneWindow(std::unique_ptr<Conversation> conversation, SettingsProvider settingsProvider,
    Presentation presentation, std::shared_ptr<AnswerViewMemory> views)
    : m_conversation(std::move(conversation))
    , m_settingsProvider(std::move(settingsProvider))
{
    // A closed window is of no further use, and the plugin runs for days: each one kept would
    // hold its widgets, its animation and its running request for good.
    setAttribute(Qt::WA_DeleteOnClose);

    WindowLook::apply();

    setWindowTitle(tr("AI Quillvane"));
    setWindowIcon(WindowLook::logo());

    // Owned by the window from now on, whoever made it.
    m_conversation->setParent(nullptr);

    buildWidgets(views ? std::move(views) : std::make_shared<AnswerViewMemory>());
    connectSignals();
    connectConversation();
    showConversation();

    setMinimumSize(kMinimumWidth, kMinimumHeight);
    if (presentation == Presentation::Shown)
        present();
}

void QuillvaneWindow::present()
{
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    show();
    raise();
    activateWindow();
}

void QuillvaneWindow::showInBackground()
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    show();
}

void QuillvaneWindow::setSettingsProvider(SettingsProvider provider)
{
    m_settingsProvider = std::move(provider);
    // A window asked to show the changes (a Proofread key) keeps them.
    if (m_answerPane->shownView() != AnswerView::Changes)
        m_answerPane->showView(m_answerPane->rememberedView());
}

void QuillvaneWindow::setRequestHooks(RequestStarted started, RequestFinished finished)
{
    m_requestStarted = std::move(started);
    m_requestFinished = std::move(finished);
}

bool QuillvaneWindow::stop()
{
    if (!m_conversation->isRunning())
        return false;
    qDebug() << Q_FUNC_INFO;
    return m_conversation->stop();
}

// Last in every handler that ends a request: whoever hears of the end may present the window
// or let it go.
void QuillvaneWindow::endRequest(RequestOutcome outcome)
{
    updateAnswerControls();
    if (m_requestFinished)
        m_requestFinished(outcome);
}

// The clients abort their requests as the conversation goes, so the service sees the connection
// end; the window stops listening first, so nothing that abort reports reaches a window half
// destroyed.
QuillvaneWindow::~QuillvaneWindow()
{
    disconnect(m_conversation.get(), nullptr, this, nullptr);
    if (m_conversation->isRunning() && m_requestFinished)
        m_requestFinished(RequestOutcome::Abandoned);
    m_conversation.reset();
}

void QuillvaneWindow::connectConversation()
{
    Conversation *conversation = m_conversation.get();
    connect(conversation, &Conversation::requestStarted, this, &QuillvaneWindow::apiRequestStarted);
    connect(conversation, &Conversation::textStreamed, this, &QuillvaneWindow::apiStreamingResponse);
    connect(conversation, &Conversation::textReplaced, this, &QuillvaneWindow::apiSuccessResponse);
    connect(conversation, &Conversation::thinkingStreamed, this, &QuillvaneWindow::apiStreamingThinking);
    connect(conversation, &Conversation::answered, this, &QuillvaneWindow::apiAnswered);
    connect(conversation, &Conversation::failed, this, &QuillvaneWindow::apiErrorResponse);
    connect(conversation, &Conversation::continuationChanged, this, &QuillvaneWindow::apiContinuationChanged);
    connect(conversation, &Conversation::answerShown, this, &QuillvaneWindow::apiAnswerShown);
    connect(conversation, &Conversation::finished, this, &QuillvaneWindow::apiRequestFinished);
}

// A conversation that ran before the window was there: the window shows it as it would have.
void QuillvaneWindow::showConversation()
{
    const Conversation &conversation = *m_conversation;
    if (conversation.prompt().isEmpty() && conversation.answerCount() == 0)
        return;
    setPrompt(conversation.prompt());
    if (conversation.isRunning())
        apiRequestStarted();
    if (!conversation.thinking().isEmpty())
        apiStreamingThinking(conversation.thinking());
    m_answerPane->setAnswer(conversation.answer());
    if (conversation.isRunning())
        return;
    if (conversation.outcome() == RequestOutcome::Answered)
        showAnswered();
    else if (conversation.outcome() == RequestOutcome::Failed)
        showError(conversation.error());
    // An error leaves Continue as the request found it: hidden in a new window.
    if (conversation.outcome() != RequestOutcome::Failed || conversation.error().isEmpty())
        apiContinuationChanged();
    if (!conversation.thinking().isEmpty())
        m_answerPane->showThinkingLine(false);
    updateAnswerControls();
}

QString QuillvaneWindow::answer() const
{
    return m_conversation->answer();
}

QString QuillvaneWindow::thinking() const
{
    return m_conversation->thinking();
}

QuillvaneApi *QuillvaneWindow::api() const
{
    return static_cast<QuillvaneApi *>(m_conversation->client(ServiceSettings::Service::Quillvane));
}

ServiceClient *QuillvaneWindow::client(ServiceSettings::Service service)
{
    return m_conversation->client(service);
}

void QuillvaneWindow::buildWidgets(std::shared_ptr<AnswerViewMemory> views)
{
    auto *central = new QWidget;
    auto *mainColumn = new QVBoxLayout;
    central->setLayout(mainColumn);

    mainColumn->addWidget(WindowLook::heading(tr("Prompt")));

    m_promptEdit = new PromptBox;
    m_promptEdit->setReadOnly(true);
    mainColumn->addWidget(m_promptEdit);

    m_answerPane = new AnswerPane(std::move(views), this);
    m_answerControls = std::make_unique<AnswerControls>();
    m_responseHeader = ResponseHeader::build(*m_answerPane, *m_answerControls);
    mainColumn->addLayout(m_responseHeader);

    mainColumn->addWidget(m_answerPane->views());

    m_status = std::make_unique<StatusReport>();
    m_status->setText(tr("Loading.."));
    m_sendPromptButton = new CustomQPushButton(tr("Send Prompt"));
    m_sendPromptButton->setHidden(true);
    m_answerPlacing = new AnswerPlacing(
        *m_status, [this] { return m_conversation->isRunning() ? QString() : m_conversation->answer(); }, this);
    m_closeButton = new CustomQPushButton(tr("Close"));
    m_bottomRow = std::make_unique<WindowBottomRow>(*m_status,
        QList<QWidget *>{m_sendPromptButton, m_answerControls->continueButton(), m_answerPlacing->insertButton(),
            m_answerPlacing->replaceButton(), m_closeButton});
    mainColumn->addLayout(m_bottomRow->layout());

    setCentralWidget(central);
}

void QuillvaneWindow::connectSignals()
{
    connect(m_answerPane->copyLabel(), &CustomQLabel::clicked, this, &QuillvaneWindow::clickedClipboardLabel);
    connect(m_promptEdit, &PromptBox::warningTakenBack, this, [this] { m_status->withdrawWarning(); });
    connect(m_sendPromptButton, &QAbstractButton::clicked, this, &QuillvaneWindow::clickedSendPromptButton);
    connect(m_answerControls->continueButton(), &QAbstractButton::clicked, this,
        &QuillvaneWindow::clickedContinueConversationButton);
    connect(m_closeButton, &QAbstractButton::clicked, this, &QuillvaneWindow::clickedCloseButton);
    connect(
        m_answerControls->tryAgainButton(), &QAbstractButton::clicked, this, &QuillvaneWindow::clickedTryAgainButton);
    connect(m_answerControls->previousButton(), &QAbstractButton::clicked, this,
        [this] { m_conversation->showAnswer(m_conversation->shownAnswer() - 1); });
    connect(m_answerControls->nextButton(), &QAbstractButton::clicked, this,
        [this] { m_conversation->showAnswer(m_conversation->shownAnswer() + 1); });
    connect(m_answerPlacing, &AnswerPlacing::placed, this, &QWidget::close);
    connect(m_answerPlacing, &AnswerPlacing::notPlaced, this, [this] {
        updateAnswerControls();
        present();
    });
}

// The editors ignore Escape, so it reaches the window from anywhere inside it. What the user
// typed is not thrown away by a single stray press.
void QuillvaneWindow::keyPressEvent(QKeyEvent *event)
{
    if (m_answerPlacing->takeEnter(event))
        return;
    if (event->key() != Qt::Key_Escape) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    if (m_promptEdit->pressEscape() == PromptBox::Escape::Closes) {
        close();
        return;
    }
    m_status->warn(tr("Press Escape again to discard what you typed."));
}

void QuillvaneWindow::hideEvent(QHideEvent *event)
{
    m_status->pauseLoader();
    QMainWindow::hideEvent(event);
}

void QuillvaneWindow::showEvent(QShowEvent *event)
{
    m_answerPane->fitHeader(m_responseHeader);
    QMainWindow::showEvent(event);
    m_status->resumeLoader();
}

void QuillvaneWindow::setPrompt(QString prompt)
{
    qDebug() << Q_FUNC_INFO;
    m_promptEdit->insertPrompt(prompt);
}

void QuillvaneWindow::setPromptWithoutSelection(QString prompt, qsizetype caretAt)
{
    qDebug() << Q_FUNC_INFO;
    const bool atEnd = caretAt < 0 || caretAt >= prompt.size();
    holdUnsent(prompt,
        atEnd ? tr("No text was selected. Type or paste it below the prompt, then press Send Prompt.")
              : tr("No text was selected. Type or paste it where the caret is, then press Send Prompt."),
        caretAt);
}

void QuillvaneWindow::setPromptToCheck(QString prompt)
{
    qDebug() << Q_FUNC_INFO;
    holdUnsent(prompt,
        tr("Quillvane cannot copy the selection on this system. The clipboard's text is below: check it, then "
           "press Send Prompt."));
}

// Open for editing with the caret where the text goes: at the end, unless the prompt says otherwise.
void QuillvaneWindow::holdUnsent(const QString &prompt, const QString &note, qsizetype caretAt)
{
    m_promptEdit->holdUnsent(prompt, caretAt);
    m_sendPromptButton->setHidden(false);
    m_sendPromptButton->setDisabled(false);
    m_status->say(note, StatusReport::Tone::Normal);
}

// Where the user would copy from: the text view with the keyboard focus, else the answer as shown,
// else the prompt.
QString QuillvaneWindow::selectedText() const
{
    QList<QPair<const QWidget *, QString>> views = m_answerPane->selections();
    views.append({m_promptEdit, m_promptEdit->textCursor().selectedText()});
    return SelectionToCopy::pick(views, focusWidget());
}

void QuillvaneWindow::setFreePrompt()
{
    qDebug() << Q_FUNC_INFO;
    m_promptEdit->setReadOnly(false);
    m_sendPromptButton->setHidden(false);
}

// A new prompt: the answers to the one before go.
void QuillvaneWindow::runApiCall(const ServiceSettings &settings)
{
    qDebug() << Q_FUNC_INFO;
    const QString prompt = m_promptEdit->promptText();
    m_promptEdit->setPromptSource(prompt);
    m_conversation->send(prompt, settings);
}

// The prompt sent last goes again, with the same conversation before it: the same request.
void QuillvaneWindow::clickedTryAgainButton()
{
    qDebug() << Q_FUNC_INFO;
    m_conversation->tryAgain(m_settingsProvider());
}

void QuillvaneWindow::apiRequestStarted()
{
    m_answerPane->clearAnswer();

    m_status->startLoading(LoadingPhrase::pick());

    shownAnswerChanged();
    m_answerPane->setAnswerComplete(false);
    m_answerPane->clearThinking();
    m_answerControls->requestStarted(m_conversation->service());
    updateAnswerControls();
    if (m_requestStarted)
        m_requestStarted();
}

void QuillvaneWindow::clickedSendPromptButton()
{
    qDebug() << Q_FUNC_INFO;
    if (m_promptEdit->toPlainText().isEmpty()) {
        m_promptEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_sendPromptButton->setDisabled(true);
    // Read now, not when the window opened: the user may have changed the settings since.
    runApiCall(m_settingsProvider());
}

void QuillvaneWindow::clickedClipboardLabel()
{
    m_answerPane->copy(m_conversation->answer());
    m_status->setText(tr("Response copied to clipboard!"));
    m_status->setShown(true);
}

void QuillvaneWindow::clickedContinueConversationButton()
{
    if (m_conversation->service() == ServiceSettings::Service::Quillvane)
        ChatPage::open(m_conversation->conversationId());
    else
        continueInWindow();
}

// The exchange just answered joins the conversation, and the prompt box waits for the
// follow-up; the answer stays in view until the next one replaces it.
void QuillvaneWindow::continueInWindow()
{
    m_conversation->continueHere();
    m_answerControls->setContinueShown(false);
    updateAnswerControls();
    m_promptEdit->clear();
    m_promptEdit->setPromptSource(QString());
    m_promptEdit->setReadOnly(false);
    m_sendPromptButton->setHidden(false);
    m_promptEdit->setFocus(Qt::OtherFocusReason);
}

void QuillvaneWindow::apiAnswerShown()
{
    m_answerPane->setAnswer(m_conversation->answer());
    m_answerControls->setContinueShown(m_conversation->canContinue());
    updateAnswerControls();
    shownAnswerChanged();
}

void QuillvaneWindow::updateAnswerControls()
{
    m_answerControls->update(m_conversation->answerCount(), m_conversation->shownAnswer(), m_conversation->isRunning());
    m_answerPlacing->updateButtons();
}

void QuillvaneWindow::setAnswerPlacer(AnswerPlacer placer, bool replaceIsDefault)
{
    m_answerPlacing->setPlacer(std::move(placer), replaceIsDefault);
    if (m_answerPlacing->isOffered())
        m_bottomRow->moveStatusAbove(static_cast<QBoxLayout *>(centralWidget()->layout()));
    updateAnswerControls();
}

// The changes view compares the captured selection with the answer now on show.
void QuillvaneWindow::shownAnswerChanged()
{
    m_answerPane->setAnswerComplete(!m_conversation->isRunning());
    m_answerPane->refreshChanges();
}

void QuillvaneWindow::clickedCloseButton()
{
    qDebug() << Q_FUNC_INFO;
    close();
}

void QuillvaneWindow::apiStreamingResponse(const QString &additionalText)
{
    qDebug() << Q_FUNC_INFO << "response:" << additionalText;
    m_answerPane->append(additionalText);
    if (!m_conversation->thinking().isEmpty())
        m_answerPane->showThinkingLine(false);
}

void QuillvaneWindow::apiStreamingThinking(const QString &additionalText)
{
    m_answerPane->appendThinking(additionalText);
    m_answerPane->showThinkingLine(m_conversation->answer().isEmpty());
}

void QuillvaneWindow::apiSuccessResponse(const QString &response)
{
    qDebug() << Q_FUNC_INFO << "response:" << response;
    m_answerPane->setAnswer(response);
}

void QuillvaneWindow::apiAnswered()
{
    showAnswered();
}

// The Quillvane service continues a conversation it named on its chat page; another service
// continues any answer here.
void QuillvaneWindow::apiContinuationChanged()
{
    qDebug() << Q_FUNC_INFO << "conversationId:" << m_conversation->conversationId();
    m_answerControls->setContinueShown(m_conversation->canContinue());
}

// The request has ended, whatever it brought: the window stops waiting.
void QuillvaneWindow::apiRequestFinished(RequestOutcome outcome)
{
    if (outcome == RequestOutcome::Abandoned) {
        leaveWaiting();
        m_status->say(tr("Stopped."), StatusReport::Tone::Normal);
    }
    if (!m_conversation->thinking().isEmpty())
        m_answerPane->showThinkingLine(false);
    endRequest(outcome);
}

void QuillvaneWindow::leaveWaiting()
{
    m_answerPane->setAnswerComplete(true);
    m_status->stopLoading();
    m_sendPromptButton->setDisabled(false);
}

void QuillvaneWindow::showAnswered()
{
    leaveWaiting();
    m_status->setShown(false);
    m_answerPane->showCopy();
}

// An error, or (empty) a reply that brought no answer: it says so.
void QuillvaneWindow::apiErrorResponse(const QString &error)
{
    const QByteArray context
        = QStringLiteral("Error while contacting %1:").arg(QuillvaneConfig::serviceDomain()).toUtf8();
    if (!error.isEmpty())
        qDebug() << Q_FUNC_INFO << context.constData() << error;
    showError(error);
}

void QuillvaneWindow::showError(const QString &error)
{
    leaveWaiting();
    const bool onlyThinking = m_conversation->answer().isEmpty() && !m_conversation->thinking().isEmpty();
    m_status->say(FailureNote::text(error, onlyThinking), StatusReport::Tone::Error);
}

// SPDX-License-Identifier: MIT
#include "window/QuillvaneWindow.h"

#include "api/Conversation.h"
#include "api/QuillvaneApi.h"
#include "api/QuillvaneConfig.h"
#include "window/AnswerPane.h"
#include "window/AnswerViewChoice.h"
#include "window/AnswerViewMemory.h"
#include "window/ChangesLegend.h"
#include "window/CustomQLabel.h"
#include "window/CustomQPushButton.h"
#include "window/PromptBox.h"
#include "window/StatusLine.h"
#include "window/StatusReport.h"

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPair>
#include <QPointer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdlib>
#include <iterator>
#include <utility>

namespace {

constexpr int kMinimumWidth = 750;
constexpr int kMinimumHeight = 500;
constexpr int kSpacerStretch = 99;
constexpr int kHalfStretch = 50;

// The button Enter presses (Replace selection when reviewing) stands out.
const QLatin1String kDefaultButtonStyle("\r\nQPushButton:default { background-color: #1A72BB; }\r\n");

// Translated when shown, in the language the program speaks then.
const char *const kLoadingPhrases[] = {
    QT_TRANSLATE_NOOP("QuillvaneWindow", "Loading..."),
    QT_TRANSLATE_NOOP("QuillvaneWindow", "Building neural pathways..."),
    QT_TRANSLATE_NOOP("QuillvaneWindow", "Commencing brain boost..."),
    QT_TRANSLATE_NOOP("QuillvaneWindow", "Syncing the synapses..."),
    QT_TRANSLATE_NOOP("QuillvaneWindow", "Warming up the brain cells..."),
    QT_TRANSLATE_NOOP("QuillvaneWindow", "Activating the gray matter..."),
    QT_TRANSLATE_NOOP("QuillvaneWindow", "Sparking the cognitive engine..."),
    QT_TRANSLATE_NOOP("QuillvaneWindow", "Launching the knowledge rockets..."),
    QT_TRANSLATE_NOOP("QuillvaneWindow", "Preparing the mental playground..."),
    QT_TRANSLATE_NOOP("QuillvaneWindow", "Initializing the AI algorithms..."),
    QT_TRANSLATE_NOOP("QuillvaneWindow", "Preparing the neural network..."),
    QT_TRANSLATE_NOOP("QuillvaneWindow", "Activating the machine learning models..."),
    QT_TRANSLATE_NOOP("QuillvaneWindow", "Syncing the AI matrices..."),
    QT_TRANSLATE_NOOP("QuillvaneWindow", "Charging the artificial intelligence engine..."),
    QT_TRANSLATE_NOOP("QuillvaneWindow", "Bootstrapping the AI core systems..."),
    QT_TRANSLATE_NOOP("QuillvaneWindow", "Calibrating the deep learning algorithms..."),
    QT_TRANSLATE_NOOP("QuillvaneWindow", "Engaging the cognitive computing systems..."),
};

// Seeded with whole seconds, so requests started within the same second share a phrase.
QString pickLoadingPhrase()
{
    std::srand(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch() / 1000));
    return QuillvaneWindow::tr(kLoadingPhrases[std::rand() % std::size(kLoadingPhrases)]);
}

// The identifier comes from a reply header: every character outside the unreserved set is
// percent-encoded, so "&", "#", "/", "+" or blanks cannot change which page opens.
QUrl conversationUrl(const QString &chatUrl, const QString &conversationId)
{
    QUrl url(chatUrl, QUrl::TolerantMode);
    url.setQuery(QStringLiteral("c=") + QString::fromLatin1(QUrl::toPercentEncoding(conversationId)), QUrl::StrictMode);
    return url;
}

// The look is the application's: Qt parses a style sheet once for each object that holds one, and
// the dark sheet is 56 KB, so each window holding its own would parse it again. Windows are the
// program's only widgets besides its message box, which wears the same look.
void applyLook()
{
    if (!qApp->styleSheet().isEmpty())
        return;
    QFile styleFile(QStringLiteral(":/resources/style.qss"));
    if (!styleFile.open(QIODevice::ReadOnly)) {
        qDebug() << "Unable to load style_dark.qss!";
        return;
    }
    qApp->setStyleSheet(QString::fromUtf8(styleFile.readAll()) + AnswerViewChoice::styleSheet() + kDefaultButtonStyle);
}

// Every window shows one icon, kept as the application's, so Qt owns it as long as the application
// object lives. Qt files an icon's pictures in its pixmap cache under that icon's own key: a fresh
// icon per window would leave one more entry behind for every window ever opened.
QIcon logoIcon()
{
    if (QGuiApplication::windowIcon().isNull())
        QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/resources/quillvane-logo.png")));
    return QGuiApplication::windowIcon();
}

QString escapeWarningText()
{
    return QuillvaneWindow::tr("Press Escape again to discard what you typed.");
}

QLabel *titleLabel(const QString &title)
{
    auto *label = new QLabel(QStringLiteral("<h1>%1</h1>").arg(title.toHtmlEscaped()));
    label->setTextFormat(Qt::RichText);
    return label;
}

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

    applyLook();

    setWindowTitle(tr("AI Quillvane"));
    setWindowIcon(logoIcon());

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

    mainColumn->addWidget(titleLabel(tr("Prompt")));

    m_promptEdit = new PromptBox;
    m_promptEdit->setReadOnly(true);
    mainColumn->addWidget(m_promptEdit);

    auto *responseHeader = new QHBoxLayout;
    responseHeader->addWidget(titleLabel(tr("Response")));
    m_answerPane = new AnswerPane(std::move(views), this);
    responseHeader->addWidget(m_answerPane->copyLabel());
    responseHeader->addWidget(m_answerPane->viewChoice());
    responseHeader->addStretch(kSpacerStretch);
    // Earlier answers to the same prompt, one at a time: "‹ 2 of 3 ›".
    m_previousAnswerButton = new QToolButton;
    m_previousAnswerButton->setText(QStringLiteral("‹"));
    m_previousAnswerButton->setToolTip(tr("Show the previous answer"));
    m_answerPosition = new QLabel;
    m_answerPosition->setObjectName(QStringLiteral("answerPosition"));
    m_nextAnswerButton = new QToolButton;
    m_nextAnswerButton->setText(QStringLiteral("›"));
    m_nextAnswerButton->setToolTip(tr("Show the next answer"));
    for (QWidget *widget : {static_cast<QWidget *>(m_previousAnswerButton), static_cast<QWidget *>(m_answerPosition),
             static_cast<QWidget *>(m_nextAnswerButton)}) {
        widget->setHidden(true);
        responseHeader->addWidget(widget);
    }
    m_tryAgainButton = new CustomQPushButton(tr("&Try again"));
    m_tryAgainButton->setToolTip(tr("Ask again for another answer; this one is kept"));
    m_tryAgainButton->setHidden(true);
    responseHeader->addWidget(m_tryAgainButton);
    responseHeader->addWidget(m_answerPane->legend());
    m_responseHeader = responseHeader;
    mainColumn->addLayout(responseHeader);

    mainColumn->addWidget(m_answerPane->views());

    auto *bottomRow = new QHBoxLayout;
    auto *statusGroup = new QHBoxLayout;
    m_statusGroup = statusGroup;
    m_bottomRow = bottomRow;
    m_status = std::make_unique<StatusReport>();
    statusGroup->addWidget(m_status->loader());

    m_status->setText(tr("Loading.."));
    // The status line takes its half's whole width: squeezed to its text's width, a loading
    // phrase would wrap, and the row, grown for it, would shrink again as the answer completes.
    statusGroup->addWidget(m_status->line(), 1);
    bottomRow->addLayout(statusGroup, kHalfStretch);

    auto *buttonGroup = new QHBoxLayout;
    buttonGroup->addStretch(kSpacerStretch);
    m_sendPromptButton = new CustomQPushButton(tr("Send Prompt"));
    m_sendPromptButton->setHidden(true);
    buttonGroup->addWidget(m_sendPromptButton);
    m_continueConversationButton = new CustomQPushButton(tr("  ✨ Continue Conversation  "));
    m_continueConversationButton->setHidden(true);
    buttonGroup->addWidget(m_continueConversationButton);
    m_insertButton = new CustomQPushButton(tr("&Insert after selection"));
    m_insertButton->setToolTip(tr("Put the answer on a new line after the text it was asked about"));
    m_insertButton->setHidden(true);
    buttonGroup->addWidget(m_insertButton);
    m_replaceButton = new CustomQPushButton(tr("&Replace selection"));
    m_replaceButton->setToolTip(tr("Put the answer in place of the text it was asked about"));
    m_replaceButton->setHidden(true);
    buttonGroup->addWidget(m_replaceButton);
    m_closeButton = new CustomQPushButton(tr("Close"));
    buttonGroup->addWidget(m_closeButton);
    bottomRow->addLayout(buttonGroup, kHalfStretch);
    mainColumn->addLayout(bottomRow);

    setCentralWidget(central);
}

void QuillvaneWindow::connectSignals()
{
    connect(m_answerPane->copyLabel(), &CustomQLabel::clicked, this, &QuillvaneWindow::clickedClipboardLabel);
    connect(m_promptEdit, &PromptBox::warningTakenBack, this, [this] { m_status->withdrawWarning(); });
    connect(m_sendPromptButton, &QAbstractButton::clicked, this, &QuillvaneWindow::clickedSendPromptButton);
    connect(m_continueConversationButton, &QAbstractButton::clicked, this,
        &QuillvaneWindow::clickedContinueConversationButton);
    connect(m_closeButton, &QAbstractButton::clicked, this, &QuillvaneWindow::clickedCloseButton);
    connect(m_tryAgainButton, &QAbstractButton::clicked, this, &QuillvaneWindow::clickedTryAgainButton);
    connect(m_previousAnswerButton, &QAbstractButton::clicked, this,
        [this] { m_conversation->showAnswer(m_conversation->shownAnswer() - 1); });
    connect(m_nextAnswerButton, &QAbstractButton::clicked, this,
        [this] { m_conversation->showAnswer(m_conversation->shownAnswer() + 1); });
    connect(m_replaceButton, &QAbstractButton::clicked, this, [this] { place(Placement::Replace); });
    connect(m_insertButton, &QAbstractButton::clicked, this, [this] { place(Placement::InsertAfter); });
}

// The editors ignore Escape, so it reaches the window from anywhere inside it. What the user
// typed is not thrown away by a single stray press.
void QuillvaneWindow::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier && m_replaceIsDefault && m_replaceButton->isVisible()
        && m_replaceButton->isEnabled()) {
        m_replaceButton->click();
        return;
    }
    if (event->key() != Qt::Key_Escape) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    if (m_promptEdit->pressEscape() == PromptBox::Escape::Closes) {
        close();
        return;
    }
    m_status->warn(escapeWarningText());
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
// else the prompt. A paragraph break reads as the line feed it was typed or received as.
QString QuillvaneWindow::selectedText() const
{
    QList<QPair<const QWidget *, QString>> views = m_answerPane->selections();
    views.append({m_promptEdit, m_promptEdit->textCursor().selectedText()});
    const QWidget *focused = focusWidget();
    QString text;
    for (const auto &[view, selected] : views) {
        const bool hasFocus = focused && (view == focused || view->isAncestorOf(focused));
        if (view->isVisible() && !selected.isEmpty() && (text.isEmpty() || hasFocus))
            text = selected;
    }
    return text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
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

    m_status->startLoading(pickLoadingPhrase());

    shownAnswerChanged();
    m_answerPane->setAnswerComplete(false);
    m_answerPane->clearThinking();
    // Continuing here takes the answer into the conversation: not before it is whole.
    if (m_conversation->service() != ServiceSettings::Service::Quillvane)
        m_continueConversationButton->setHidden(true);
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

void QuillvaneWindow::setCapturedSelection(const QString &selection)
{
    m_answerPane->setCapturedSelection(selection);
}

QString QuillvaneWindow::capturedSelection() const
{
    return m_answerPane->capturedSelection();
}

void QuillvaneWindow::showView(AnswerView view)
{
    m_answerPane->showView(view);
}

AnswerView QuillvaneWindow::shownView() const
{
    return m_answerPane->shownView();
}

void QuillvaneWindow::refreshChanges()
{
    m_answerPane->refreshChanges();
}

void QuillvaneWindow::clickedContinueConversationButton()
{
    if (m_conversation->service() == ServiceSettings::Service::Quillvane)
        QDesktopServices::openUrl(conversationUrl(QuillvaneConfig::chatUrl(), m_conversation->conversationId()));
    else
        continueInWindow();
}

// The exchange just answered joins the conversation, and the prompt box waits for the
// follow-up; the answer stays in view until the next one replaces it.
void QuillvaneWindow::continueInWindow()
{
    m_conversation->continueHere();
    m_continueConversationButton->setHidden(true);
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
    m_continueConversationButton->setHidden(!m_conversation->canContinue());
    updateAnswerControls();
    shownAnswerChanged();
}

// Stepping, trying again and placing wait for the answer under way.
void QuillvaneWindow::updateAnswerControls()
{
    const int count = m_conversation->answerCount();
    const int shown = m_conversation->shownAnswer();
    const bool running = m_conversation->isRunning();
    const bool several = count > 1;
    m_previousAnswerButton->setHidden(!several);
    m_answerPosition->setHidden(!several);
    m_nextAnswerButton->setHidden(!several);
    m_answerPosition->setText(tr("%1 of %2").arg(shown + 1).arg(count));
    m_previousAnswerButton->setEnabled(!running && shown > 0);
    m_nextAnswerButton->setEnabled(!running && shown + 1 < count);
    m_tryAgainButton->setHidden(count == 0 || (running && count == 1));
    m_tryAgainButton->setEnabled(!running);
    const bool canPlace = !running && !m_placing && !m_conversation->answer().isEmpty();
    m_replaceButton->setEnabled(canPlace);
    m_insertButton->setEnabled(canPlace);
}

void QuillvaneWindow::setAnswerPlacer(AnswerPlacer placer, bool replaceIsDefault)
{
    m_placer = std::move(placer);
    m_replaceIsDefault = replaceIsDefault && m_placer;
    m_replaceButton->setHidden(!m_placer);
    m_insertButton->setHidden(!m_placer);
    m_replaceButton->setDefault(m_replaceIsDefault);
    // Four buttons leave the status line no room beside them: it gets a line of its own above.
    if (m_placer && m_bottomRow->indexOf(m_statusGroup) >= 0) {
        m_bottomRow->removeItem(m_statusGroup);
        auto *column = static_cast<QBoxLayout *>(centralWidget()->layout());
        column->insertLayout(column->indexOf(m_bottomRow), m_statusGroup);
        m_statusGroup->setStretchFactor(m_status->line(), kSpacerStretch);
        m_status->keepHeightWhenEmpty();
    }
    updateAnswerControls();
}

void QuillvaneWindow::setChangesFirst()
{
    m_answerPane->setChangesFirst();
}

// The changes view compares the captured selection with the answer now on show.
void QuillvaneWindow::shownAnswerChanged()
{
    m_answerPane->setAnswerComplete(!m_conversation->isRunning());
    m_answerPane->refreshChanges();
}

// The application the text came from comes to the front and takes the answer; the window goes
// once it has. If it does not, the window comes back and says why.
void QuillvaneWindow::place(Placement placement)
{
    const QString answer = m_conversation->answer();
    if (!m_placer || answer.isEmpty() || m_conversation->isRunning() || m_placing)
        return;
    m_placing = true;
    updateAnswerControls();
    m_status->say(tr("Pasting the answer…"), StatusReport::Tone::Normal);
    QPointer<QuillvaneWindow> guard(this);
    m_placer(answer, placement, [guard](const QString &whyNot) {
        if (!guard)
            return;
        guard->m_placing = false;
        if (whyNot.isEmpty()) {
            guard->close();
            return;
        }
        guard->m_status->setTone(StatusReport::Tone::Error);
        guard->m_status->setText(whyNot);
        guard->updateAnswerControls();
        guard->present();
    });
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

bool QuillvaneWindow::isThinkingExpanded() const
{
    return m_answerPane->isThinkingExpanded();
}

void QuillvaneWindow::setThinkingExpanded(bool expanded)
{
    m_answerPane->setThinkingExpanded(expanded);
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
    m_continueConversationButton->setHidden(!m_conversation->canContinue());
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
    QString text = error.isEmpty() ? tr("No response. 😔 Please try again or use a different prompt") : error;
    // The thinking line is no answer, and nothing must suggest it is one.
    if (m_conversation->answer().isEmpty() && !m_conversation->thinking().isEmpty()) {
        text = error.isEmpty() ? tr("The model was still thinking when its reply ended: no answer came.")
                               : tr("No answer came, only thinking. %1").arg(error);
    }
    m_status->say(text, StatusReport::Tone::Error);
}

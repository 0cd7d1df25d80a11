// SPDX-License-Identifier: MIT
#include "window/QuillvaneWindow.h"

#include "api/Conversation.h"
#include "api/QuillvaneApi.h"
#include "api/QuillvaneConfig.h"
#include "window/AnswerText.h"
#include "window/AnswerViewChoice.h"
#include "window/ChangesLegend.h"
#include "window/ChangesView.h"
#include "window/CustomQLabel.h"
#include "window/CustomQPushButton.h"
#include "window/FormattedAnswerView.h"
#include "window/PlainAnswerView.h"
#include "window/StatusLine.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QPair>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedLayout>
#include <QStringList>
#include <QTextCursor>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdlib>
#include <iterator>
#include <utility>

namespace {

constexpr int kMinimumWidth = 750;
constexpr int kMinimumHeight = 500;
constexpr int kLoaderSize = 30;
constexpr int kSpacerStretch = 99;
constexpr int kHalfStretch = 50;

const QLatin1String kNormalStatusStyle("QLabel { color: #E0E1E3 }");
const QLatin1String kErrorStatusStyle("QLabel { color: #FFD700 }");
// The view chosen last in any window; new windows open with it. Windows without a captured
// selection open with the plain or formatted view chosen last.
AnswerView g_lastView = AnswerView::Plain;
AnswerView g_lastPlainOrFormatted = AnswerView::Plain;
// The button Enter presses (Replace selection when reviewing) stands out.
const QLatin1String kDefaultButtonStyle("\r\nQPushButton:default { background-color: #1A72BB; }\r\n");
// Thinking is muted beside the answer: the sheet's text colour for disabled widgets.
const QLatin1String kThinkingLabelStyle("QLabel { color: #9DA9B5; font-style: italic; }");
const QLatin1String kThinkingTextStyle("QPlainTextEdit { color: #9DA9B5; }");
constexpr int kThinkingHeight = 120;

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
    QNetworkAccessManager &network, SettingsProvider settingsProvider, Presentation presentation)
    : QuillvaneWindow(std::make_unique<Conversation>(network), std::move(settingsProvider), presentation)
{
}

QuillvaneWindow::QuillvaneWindow(
    std::unique_ptr<Conversation> conversation, SettingsProvider settingsProvider, Presentation presentation)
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

    buildWidgets();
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
    if (shownView() != AnswerView::Changes)
        showView(rememberedView());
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
    m_loaderMovie->stop();
    delete m_loaderMovie;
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
    m_responseEdit->setAnswer(conversation.answer());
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
        showThinkingLine(false);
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

void QuillvaneWindow::buildWidgets()
{
    auto *central = new QWidget;
    auto *mainColumn = new QVBoxLayout;
    central->setLayout(mainColumn);

    mainColumn->addWidget(titleLabel(tr("Prompt")));

    m_promptEdit = new QPlainTextEdit;
    m_promptEdit->setReadOnly(true);
    mainColumn->addWidget(m_promptEdit);

    auto *responseHeader = new QHBoxLayout;
    responseHeader->addWidget(titleLabel(tr("Response")));
    m_clipboardLabel = new CustomQLabel;
    m_clipboardLabel->setPixmap(QPixmap(QStringLiteral(":/resources/clipboard.png")));
    m_clipboardLabel->setToolTip(tr("Copy response to clipboard"));
    m_clipboardLabel->setHidden(true);
    // Keeps its place while hidden, so the toggle beside it does not move when it appears.
    QSizePolicy clipboardPolicy = m_clipboardLabel->sizePolicy();
    clipboardPolicy.setRetainSizeWhenHidden(true);
    m_clipboardLabel->setSizePolicy(clipboardPolicy);
    responseHeader->addWidget(m_clipboardLabel);
    m_viewChoice = new AnswerViewChoice;
    m_viewChoice->setHidden(true);
    responseHeader->addWidget(m_viewChoice);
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
    m_changesLegend = new ChangesLegend;
    m_changesLegend->setHidden(true);
    responseHeader->addWidget(m_changesLegend);
    m_responseHeader = responseHeader;
    mainColumn->addLayout(responseHeader);

    // The plain editor holds the answer as received; the other views render what it holds.
    m_responseEdit = new PlainAnswerView;
    m_formattedView = new FormattedAnswerView(m_responseEdit->answerText());
    m_changesView = new ChangesView(m_responseEdit->answerText());
    auto *responseArea = new QWidget;
    m_responseViews = new QStackedLayout;
    m_responseViews->addWidget(m_responseEdit);
    m_responseViews->addWidget(m_formattedView);
    m_responseViews->addWidget(m_changesView);
    responseArea->setLayout(m_responseViews);
    showView(rememberedView());
    mainColumn->addWidget(responseArea);

    auto *bottomRow = new QHBoxLayout;
    auto *statusGroup = new QHBoxLayout;
    m_statusGroup = statusGroup;
    m_bottomRow = bottomRow;
    m_loaderLabel = new QLabel;
    m_loaderMovie = new QMovie(QStringLiteral(":/resources/loader.gif"));
    m_loaderMovie->setScaledSize(QSize(kLoaderSize, kLoaderSize));
    m_loaderLabel->setFixedHeight(kLoaderSize);
    m_loaderLabel->setMovie(m_loaderMovie);
    m_loaderLabel->setHidden(true);
    statusGroup->addWidget(m_loaderLabel);

    m_statusLabel = new StatusLine;
    m_statusLabel->setText(tr("Loading.."));
    m_statusLabel->setHidden(true);
    // The status line takes its half's whole width: squeezed to its text's width, a loading
    // phrase would wrap, and the row, grown for it, would shrink again as the answer completes.
    statusGroup->addWidget(m_statusLabel, 1);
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
    connect(m_clipboardLabel, &CustomQLabel::clicked, this, &QuillvaneWindow::clickedClipboardLabel);
    m_viewChoice->setChosenHandler([this](AnswerView view) { chosenView(view); });
    connect(m_responseEdit->answerText(), &AnswerText::changed, this, &QuillvaneWindow::responseChanged);
    connect(m_promptEdit->document(), &QTextDocument::contentsChanged, this, &QuillvaneWindow::promptChanged);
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
    if (m_escapeWarned || !holdsTyping()) {
        close();
        return;
    }
    m_escapeWarned = true;
    m_statusBeforeWarning = {m_statusLabel->text(), m_statusLabel->styleSheet(), m_statusLabel->isHidden()};
    m_statusLabel->setStyleSheet(kNormalStatusStyle);
    m_statusLabel->setText(escapeWarningText());
    m_statusLabel->setHidden(false);
}

// Typing on after the warning takes it back: the next Escape warns again.
void QuillvaneWindow::promptChanged()
{
    if (!m_escapeWarned)
        return;
    m_escapeWarned = false;
    if (m_statusLabel->text() != escapeWarningText())
        return;
    m_statusLabel->setText(m_statusBeforeWarning.text);
    m_statusLabel->setStyleSheet(m_statusBeforeWarning.styleSheet);
    m_statusLabel->setHidden(m_statusBeforeWarning.hidden);
}

// Text the user typed into the prompt box and has not sent.
bool QuillvaneWindow::holdsTyping() const
{
    return !m_promptEdit->isReadOnly() && promptText() != m_promptSource;
}

// The editor's own plain text turns no-break spaces into blanks and line and paragraph
// separators into line feeds. Its raw text keeps every character, but holds a paragraph
// separator, a CR or a CR LF as the break between two of its blocks: those are line feeds here.
// Text the window put in and the user left alone goes out as it was given.
QString QuillvaneWindow::promptText() const
{
    const QString held = m_promptEdit->document()->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    QString source = m_promptSource;
    source.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'))
        .replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return held == source ? m_promptSource : held;
}

void QuillvaneWindow::setPromptSource(const QString &text)
{
    m_promptSource = text;
}

// A hidden window has no loader to show; its animation would only keep the timer busy.
void QuillvaneWindow::hideEvent(QHideEvent *event)
{
    m_loaderMovie->stop();
    QMainWindow::hideEvent(event);
}

// As high from the first show on as the tallest of what it may show, once the style has sized
// them: Try again and the stepper appearing with an answer must not push the boxes below down.
void QuillvaneWindow::fitResponseHeader()
{
    if (std::exchange(m_responseHeaderFitted, true))
        return;
    int height = 0;
    for (QWidget *widget : {static_cast<QWidget *>(m_clipboardLabel), static_cast<QWidget *>(m_viewChoice),
             static_cast<QWidget *>(m_previousAnswerButton), static_cast<QWidget *>(m_nextAnswerButton),
             static_cast<QWidget *>(m_tryAgainButton), static_cast<QWidget *>(m_changesLegend)}) {
        widget->ensurePolished();
        height = std::max({height, widget->sizeHint().height(), widget->minimumHeight()});
    }
    m_responseHeader->addStrut(height);
}

void QuillvaneWindow::showEvent(QShowEvent *event)
{
    fitResponseHeader();
    QMainWindow::showEvent(event);
    if (!m_loaderLabel->isHidden())
        m_loaderMovie->start();
}

void QuillvaneWindow::setPrompt(QString prompt)
{
    qDebug() << Q_FUNC_INFO;
    insertPrompt(prompt);
}

// Added at the end, as a capture adds it, the text is kept exactly as given.
void QuillvaneWindow::insertPrompt(const QString &prompt)
{
    const bool atEnd = m_promptEdit->textCursor().atEnd();
    const QString before = promptText();
    m_promptEdit->insertPlainText(prompt);
    setPromptSource(atEnd ? before + prompt : promptText());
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
    const qsizetype start = promptText().size();
    insertPrompt(prompt);
    m_promptEdit->setReadOnly(false);
    m_promptEdit->moveCursor(QTextCursor::End, QTextCursor::MoveAnchor);
    if (caretAt >= 0 && caretAt < prompt.size()) {
        QTextCursor cursor = m_promptEdit->textCursor();
        cursor.setPosition(int(start + caretAt));
        m_promptEdit->setTextCursor(cursor);
    }
    m_promptEdit->setFocus(Qt::OtherFocusReason);
    m_sendPromptButton->setHidden(false);
    m_sendPromptButton->setDisabled(false);
    m_statusLabel->setStyleSheet(kNormalStatusStyle);
    m_statusLabel->setText(note);
    m_statusLabel->setHidden(false);
}

// Where the user would copy from: the text view with the keyboard focus, else the answer as shown,
// else the prompt. A paragraph break reads as the line feed it was typed or received as.
QString QuillvaneWindow::selectedText() const
{
    // The changes view gives what the answer has of its selection: no deleted words, no marks.
    const QList<QPair<const QWidget *, QString>> views{
        {m_changesView, m_changesView->selectedAnswerText()},
        {m_formattedView, m_formattedView->textCursor().selectedText()},
        {m_responseEdit, m_responseEdit->selectedAnswerText()},
        {m_promptEdit, m_promptEdit->textCursor().selectedText()},
    };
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
    const QString prompt = promptText();
    setPromptSource(prompt);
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
    m_responseEdit->clearAnswer();

    m_statusLabel->setText(pickLoadingPhrase());
    m_statusLabel->setStyleSheet(kNormalStatusStyle);
    m_loaderLabel->setHidden(false);
    m_statusLabel->setHidden(false);
    // A window sending off screen animates once it is shown (showEvent).
    if (isVisible())
        m_loaderMovie->start();

    shownAnswerChanged();
    m_changesView->setAnswerComplete(false);
    if (m_thinkingEdit) {
        m_thinkingEdit->clear();
        m_thinkingEdit->setHidden(true);
        m_thinkingLabel->setHidden(true);
    }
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

// The answer as it came: the editor's plain text would turn its no-break spaces into blanks.
void QuillvaneWindow::clickedClipboardLabel()
{
    QGuiApplication::clipboard()->setText(m_conversation->answer(), QClipboard::Clipboard);
    m_statusLabel->setText(tr("Response copied to clipboard!"));
    m_statusLabel->setHidden(false);
}

AnswerView QuillvaneWindow::lastAnswerView()
{
    return g_lastView;
}

void QuillvaneWindow::setLastAnswerView(AnswerView view)
{
    g_lastView = view;
    if (view != AnswerView::Changes)
        g_lastPlainOrFormatted = view;
}

bool QuillvaneWindow::answersFormatted()
{
    return g_lastView == AnswerView::Formatted;
}

void QuillvaneWindow::setAnswersFormatted(bool formatted)
{
    setLastAnswerView(formatted ? AnswerView::Formatted : AnswerView::Plain);
}

AnswerView QuillvaneWindow::rememberedView() const
{
    return g_lastView == AnswerView::Changes && m_capturedSelection.isEmpty() ? g_lastPlainOrFormatted : g_lastView;
}

void QuillvaneWindow::setCapturedSelection(const QString &selection)
{
    m_capturedSelection = selection;
    m_viewChoice->setChangesAvailable(!selection.isEmpty());
    m_changesView->setText(selection);
    // Changes shown already (a Proofread key) stay; otherwise the window follows the last choice.
    if (shownView() != AnswerView::Changes || selection.isEmpty())
        showView(rememberedView());
}

void QuillvaneWindow::chosenView(AnswerView view)
{
    setLastAnswerView(view);
    showView(view);
}

void QuillvaneWindow::showView(AnswerView view)
{
    if (view == AnswerView::Changes && m_capturedSelection.isEmpty())
        view = g_lastPlainOrFormatted;
    m_viewChoice->setView(view);
    QWidget *const views[] = {m_responseEdit, m_formattedView, m_changesView};
    m_responseViews->setCurrentWidget(views[int(view)]);
    m_changesLegend->setVisible(view == AnswerView::Changes && !m_viewChoice->isHidden());
}

AnswerView QuillvaneWindow::shownView() const
{
    if (m_responseViews->currentWidget() == m_changesView)
        return AnswerView::Changes;
    return m_responseViews->currentWidget() == m_formattedView ? AnswerView::Formatted : AnswerView::Plain;
}

void QuillvaneWindow::refreshChanges()
{
    m_changesView->refresh();
}

// The choice of view appears with the first text of an answer and stays, like the copy icon.
void QuillvaneWindow::responseChanged()
{
    if (m_viewChoice->isHidden() && !m_responseEdit->answerText()->isEmpty()) {
        m_viewChoice->setHidden(false);
        m_changesLegend->setVisible(shownView() == AnswerView::Changes);
    }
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
    setPromptSource(QString());
    m_promptEdit->setReadOnly(false);
    m_sendPromptButton->setHidden(false);
    m_promptEdit->setFocus(Qt::OtherFocusReason);
}

void QuillvaneWindow::apiAnswerShown()
{
    m_responseEdit->setAnswer(m_conversation->answer());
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
        m_statusGroup->setStretchFactor(m_statusLabel, kSpacerStretch);
        // The line keeps its height with nothing on it: the loader and the status going as the
        // answer completes must not make the boxes above jump.
        for (QWidget *widget : {static_cast<QWidget *>(m_loaderLabel), static_cast<QWidget *>(m_statusLabel)}) {
            QSizePolicy policy = widget->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            widget->setSizePolicy(policy);
        }
    }
    updateAnswerControls();
}

void QuillvaneWindow::setChangesFirst()
{
    openInChanges();
}

void QuillvaneWindow::openInChanges()
{
    showView(AnswerView::Changes);
}

// The changes view compares the captured selection with the answer now on show.
void QuillvaneWindow::shownAnswerChanged()
{
    m_changesView->setAnswerComplete(!m_conversation->isRunning());
    refreshChanges();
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
    m_statusLabel->setStyleSheet(kNormalStatusStyle);
    m_statusLabel->setText(tr("Pasting the answer…"));
    m_statusLabel->setHidden(false);
    QPointer<QuillvaneWindow> guard(this);
    m_placer(answer, placement, [guard](const QString &whyNot) {
        if (!guard)
            return;
        guard->m_placing = false;
        if (whyNot.isEmpty()) {
            guard->close();
            return;
        }
        guard->m_statusLabel->setStyleSheet(kErrorStatusStyle);
        guard->m_statusLabel->setText(whyNot);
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
    m_responseEdit->append(additionalText);
    if (!m_conversation->thinking().isEmpty())
        showThinkingLine(false);
}

void QuillvaneWindow::apiStreamingThinking(const QString &additionalText)
{
    addThinkingView();
    m_thinkingEdit->moveCursor(QTextCursor::End, QTextCursor::MoveAnchor);
    m_thinkingEdit->insertPlainText(additionalText);
    m_thinkingEdit->moveCursor(QTextCursor::End, QTextCursor::MoveAnchor);
    showThinkingLine(m_conversation->answer().isEmpty());
}

// Made for the first thinking that comes: a window of a model that does not think has no part
// for it. Above the answer, one line, opened on a click, never in the answer's views.
void QuillvaneWindow::addThinkingView()
{
    if (m_thinkingEdit)
        return;
    auto *column = qobject_cast<QVBoxLayout *>(centralWidget()->layout());
    const int answerAt = column->indexOf(m_responseViews->parentWidget());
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
    connect(m_thinkingLabel, &CustomQLabel::clicked, this, &QuillvaneWindow::clickedThinkingLabel);
}

// "Thinking…" while the model thinks and nothing of the answer has come.
void QuillvaneWindow::showThinkingLine(bool stillThinking)
{
    m_stillThinking = stillThinking;
    const QString arrow = m_thinkingEdit->isHidden() ? QStringLiteral("\u25B8 ") : QStringLiteral("\u25BE ");
    m_thinkingLabel->setText(arrow + (stillThinking ? tr("Thinking\u2026") : tr("Thinking")));
    m_thinkingLabel->setHidden(false);
}

bool QuillvaneWindow::isThinkingExpanded() const
{
    return m_thinkingEdit && !m_thinkingEdit->isHidden();
}

void QuillvaneWindow::setThinkingExpanded(bool expanded)
{
    if (!m_thinkingEdit)
        return;
    m_thinkingEdit->setHidden(!expanded);
    if (!m_conversation->thinking().isEmpty())
        showThinkingLine(m_stillThinking);
}

void QuillvaneWindow::clickedThinkingLabel()
{
    setThinkingExpanded(!isThinkingExpanded());
}

void QuillvaneWindow::apiSuccessResponse(const QString &response)
{
    qDebug() << Q_FUNC_INFO << "response:" << response;
    m_responseEdit->setAnswer(response);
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
        m_statusLabel->setStyleSheet(kNormalStatusStyle);
        m_statusLabel->setText(tr("Stopped."));
        m_statusLabel->setHidden(false);
    }
    if (!m_conversation->thinking().isEmpty())
        showThinkingLine(false);
    endRequest(outcome);
}

void QuillvaneWindow::leaveWaiting()
{
    m_changesView->setAnswerComplete(true);
    m_loaderMovie->stop();
    m_loaderLabel->setHidden(true);
    m_sendPromptButton->setDisabled(false);
}

void QuillvaneWindow::showAnswered()
{
    leaveWaiting();
    m_statusLabel->setHidden(true);
    m_clipboardLabel->setHidden(false);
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
    m_statusLabel->setStyleSheet(kErrorStatusStyle);
    QString text = error.isEmpty() ? tr("No response. 😔 Please try again or use a different prompt") : error;
    // The thinking line is no answer, and nothing must suggest it is one.
    if (m_conversation->answer().isEmpty() && !m_conversation->thinking().isEmpty()) {
        text = error.isEmpty() ? tr("The model was still thinking when its reply ended: no answer came.")
                               : tr("No answer came, only thinking. %1").arg(error);
    }
    m_statusLabel->setText(text);
    m_statusLabel->setHidden(false);
}

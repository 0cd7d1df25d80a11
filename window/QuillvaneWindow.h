// SPDX-License-Identifier: MIT
#pragma once

#include "api/ChatMessage.h"
#include "api/RequestOutcome.h"
#include "api/ServiceSettings.h"

#include <QList>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>

class CustomQLabel;
class CustomQPushButton;
class FormattedAnswerView;
class QCheckBox;
class QLabel;
class QMovie;
class QNetworkAccessManager;
class QPlainTextEdit;
class QStackedLayout;
class QuillvaneApi;
class ServiceClient;

// The window that shows a prompt and the assistant's streamed answer. Its handlers are
// plain member functions connected by pointer, so it needs no meta-object of its own.
// Closing it (Close, Escape, the window manager) deletes it: whoever keeps its address
// holds it in a QPointer.
class QuillvaneWindow final : public QMainWindow
{
public:
    // Returns the service settings of the moment; asked each time the user sends a prompt.
    using SettingsProvider = std::function<ServiceSettings()>;
    // The Quillvane service with the API token of the moment.
    using TokenProvider = std::function<QString()>;
    // Told of each request the window sends: when it goes out, and once when it has ended.
    using RequestStarted = std::function<void()>;
    using RequestFinished = std::function<void(RequestOutcome)>;

    // Hidden: off screen until present() or showInBackground(), which leaves the keyboard focus
    // where it is (the copy chord of a capture may still need the application that has it).
    enum class Presentation {
        Shown, // on screen and active from the start
        Hidden,
    };

    // Requests go through network, which outlives the window and is shared with other windows.
    QuillvaneWindow(QNetworkAccessManager &network, SettingsProvider settingsProvider,
        Presentation presentation = Presentation::Shown);
    QuillvaneWindow(QNetworkAccessManager &network, const TokenProvider &tokenProvider);
    ~QuillvaneWindow() override;

    // Shows the window without taking the keyboard focus.
    void showInBackground();
    // Settings for a window built before it was known for which key (see WindowUi): its sends
    // ask provider from now on. The view of answers follows the latest choice too.
    void setSettingsProvider(SettingsProvider provider);

    void setPrompt(QString prompt);
    void setFreePrompt();
    // The prompt of a key whose capture found nothing selected: not sent, but open for the user
    // to type or paste the text after it, with a word on what to do.
    // The caret goes to caretAt, or to the end when it is -1.
    void setPromptWithoutSelection(QString prompt, qsizetype caretAt = -1);
    // The prompt with the clipboard's text after it, where no copy chord can be sent: not sent,
    // open for the user to check the text, with a word on why.
    void setPromptToCheck(QString prompt);
    // The text the user has selected in the window (empty when none), as a copy would take it.
    QString selectedText() const;
    // Sends the prompt editor's text to the service the settings name.
    void runApiCall(const ServiceSettings &settings);
    // Sends it to the Quillvane service with this token.
    void runApiCall(QString token);
    // Brings the window on screen (or to the front) and makes it the active one.
    void present();

    void setRequestHooks(RequestStarted started, RequestFinished finished);
    // The whole answer of the newest request, as it came: never the model's thinking.
    QString answer() const { return m_answer; }
    // The thinking a reasoning model sent before its answer, shown apart from it.
    QString thinking() const { return m_thinking; }
    // The thinking is shown in full, not only as its line.
    bool isThinkingExpanded() const;
    void setThinkingExpanded(bool expanded);

    // The window's own service clients, for driving the conversation in tests. The one of an
    // OpenAI-compatible service is made when first needed.
    QuillvaneApi *api() const { return m_api; }
    ServiceClient *client(ServiceSettings::Service service);

    // Whether new windows show answers formatted: the view last chosen in any window, kept for
    // the life of the process.
    static bool answersFormatted();
    static void setAnswersFormatted(bool formatted);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildWidgets();
    void holdUnsent(const QString &prompt, const QString &note, qsizetype caretAt = -1);
    void connectSignals();
    void connectClient(ServiceClient *client);
    void leaveWaiting();
    void showReplyEnd(const QString &conversationId);
    void showAnswered();
    void showError(const QString &error);
    void endRequest(RequestOutcome outcome);
    void continueInWindow();
    void showFormatted(bool formatted);
    void responseChanged();
    void promptChanged();
    void insertPrompt(const QString &prompt);
    bool holdsTyping() const;
    // What the prompt box holds, every character kept (line ends as line feeds).
    QString promptText() const;
    // The window has put text into the prompt box, or sent it: nothing of it is the user's typing.
    void setPromptSource(const QString &text);

    void clickedSendPromptButton();
    void clickedClipboardLabel();
    void clickedFormattedToggle(bool checked);
    void clickedContinueConversationButton();
    void clickedCloseButton();

    void apiErrorResponse(QString error);
    void apiSuccessResponse(QString response, QString conversationId);
    void apiStreamingResponse(QString additionalText);
    void apiStreamingThinking(QString additionalText);
    void addThinkingView();
    void showThinkingLine(bool stillThinking);
    void clickedThinkingLabel();
    void apiStreamingResponseFinished(QString conversationId);

    QPlainTextEdit *m_promptEdit = nullptr;
    QPlainTextEdit *m_responseEdit = nullptr;
    CustomQPushButton *m_closeButton = nullptr;
    CustomQPushButton *m_sendPromptButton = nullptr;
    CustomQPushButton *m_continueConversationButton = nullptr;
    QuillvaneApi *m_api = nullptr;
    QNetworkAccessManager &m_network;
    ServiceClient *m_openAiApi = nullptr;
    SettingsProvider m_settingsProvider;
    QLabel *m_loaderLabel = nullptr;
    QLabel *m_statusLabel = nullptr;
    QMovie *m_loaderMovie = nullptr;
    CustomQLabel *m_clipboardLabel = nullptr;
    CustomQLabel *m_thinkingLabel = nullptr;
    QPlainTextEdit *m_thinkingEdit = nullptr;
    QString m_thinking;
    bool m_stillThinking = false;
    QCheckBox *m_formattedToggle = nullptr;
    QStackedLayout *m_responseViews = nullptr;
    FormattedAnswerView *m_formattedView = nullptr;
    QString m_conversationId;
    // The service of the newest request: it decides what Continue Conversation does.
    ServiceSettings::Service m_service = ServiceSettings::Service::Quillvane;
    // A service without a chat page of its own gets the whole conversation with every prompt:
    // the earlier exchanges, then the prompt and answer of the newest request.
    QList<ChatMessage> m_conversation;
    QString m_sentPrompt;
    QString m_answer;
    RequestStarted m_requestStarted;
    RequestFinished m_requestFinished;
    bool m_requestRunning = false;
    // The prompt box's text as the window last put it there or sent it.
    QString m_promptSource;
    // Escape was pressed once with typing in the prompt box; the next one closes.
    bool m_escapeWarned = false;
    struct StatusLine
    {
        QString text;
        QString styleSheet;
        bool hidden = true;
    };
    StatusLine m_statusBeforeWarning;
};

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

    enum class Presentation {
        Shown, // on screen and active from the start
        Hidden, // off screen until present()
    };

    // Requests go through network, which outlives the window and is shared with other windows.
    QuillvaneWindow(QNetworkAccessManager &network, SettingsProvider settingsProvider,
        Presentation presentation = Presentation::Shown);
    QuillvaneWindow(QNetworkAccessManager &network, const TokenProvider &tokenProvider);
    ~QuillvaneWindow() override;

    void setPrompt(QString prompt);
    void setFreePrompt();
    // Sends the prompt editor's text to the service the settings name.
    void runApiCall(const ServiceSettings &settings);
    // Sends it to the Quillvane service with this token.
    void runApiCall(QString token);
    // Brings the window on screen and makes it the active one.
    void present();

    void setRequestHooks(RequestStarted started, RequestFinished finished);
    // The whole answer of the newest request, as it came.
    QString answer() const { return m_answer; }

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

    void clickedSendPromptButton();
    void clickedClipboardLabel();
    void clickedFormattedToggle(bool checked);
    void clickedContinueConversationButton();
    void clickedCloseButton();

    void apiErrorResponse(QString error);
    void apiSuccessResponse(QString response, QString conversationId);
    void apiStreamingResponse(QString additionalText);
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
};

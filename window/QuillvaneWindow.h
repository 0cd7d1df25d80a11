// SPDX-License-Identifier: MIT
#pragma once

#include <QMainWindow>
#include <QString>

#include <functional>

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

// The window that shows a prompt and the assistant's streamed answer. Its handlers are
// plain member functions connected by pointer, so it needs no meta-object of its own.
// Closing it (Close, Escape, the window manager) deletes it: whoever keeps its address
// holds it in a QPointer.
class QuillvaneWindow final : public QMainWindow
{
public:
    // Returns the API token of the moment; asked each time the user sends a prompt.
    using TokenProvider = std::function<QString()>;

    // Requests go through network, which outlives the window and is shared with other windows.
    QuillvaneWindow(QNetworkAccessManager &network, TokenProvider tokenProvider);
    ~QuillvaneWindow() override;

    void setPrompt(QString prompt);
    void setFreePrompt();
    void runApiCall(QString token);

    // The window's own service client, for driving the conversation in tests.
    QuillvaneApi *api() const { return m_api; }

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
    void leaveWaiting();
    void showReplyEnd(const QString &conversationId);
    void showAnswered();
    void showError(const QString &error);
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
    TokenProvider m_tokenProvider;
    QLabel *m_loaderLabel = nullptr;
    QLabel *m_statusLabel = nullptr;
    QMovie *m_loaderMovie = nullptr;
    CustomQLabel *m_clipboardLabel = nullptr;
    QCheckBox *m_formattedToggle = nullptr;
    QStackedLayout *m_responseViews = nullptr;
    FormattedAnswerView *m_formattedView = nullptr;
    QString m_conversationId;
};

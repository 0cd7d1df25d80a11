// SPDX-License-Identifier: MIT
#pragma once

#include "api/RequestOutcome.h"
#include "api/ServiceSettings.h"
#include "window/AnswerPane.h"
#include "window/AnswerPlacing.h"
#include "window/AnswerView.h"

#include <QCoreApplication>
#include <QList>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>

class AnswerControls;
class AnswerViewMemory;
class Conversation;
class CustomQPushButton;
class PromptBox;
class QNetworkAccessManager;
class QHBoxLayout;
class QuillvaneApi;
class ServiceClient;
class StatusReport;
class WindowBottomRow;

// The window that shows a prompt and the assistant's streamed answer. Its handlers are
// plain member functions connected by pointer, so it needs no meta-object of its own; its texts
// are translated under its own name all the same (Q_DECLARE_TR_FUNCTIONS, not QMainWindow's tr).
// Closing it (Close, Escape, the window manager) deletes it: whoever keeps its address
// holds it in a QPointer.
class QuillvaneWindow final : public QMainWindow
{
    Q_DECLARE_TR_FUNCTIONS(QuillvaneWindow)

public:
    // Returns the service settings of the moment; asked each time the user sends a prompt.
    using SettingsProvider = std::function<ServiceSettings()>;
    // Told of each request the window sends: when it goes out, and once when it has ended.
    using RequestStarted = std::function<void()>;
    using RequestFinished = std::function<void(RequestOutcome)>;
    // Where the answer goes in the application the selection was copied from.
    using Placement = AnswerPlacing::Placement;
    // Puts the answer there; done hears an empty text once it is, else why not.
    using AnswerPlacer = AnswerPlacing::Placer;

    // Hidden: off screen until present() or showInBackground(), which leaves the keyboard focus
    // where it is (the copy chord of a capture may still need the application that has it).
    enum class Presentation {
        Shown, // on screen and active from the start
        Hidden,
    };

    // Requests go through network, which outlives the window and is shared with other windows.
    // Windows given the same views remember the view chosen last in any of them; a window given
    // none remembers its own.
    QuillvaneWindow(QNetworkAccessManager &network, SettingsProvider settingsProvider,
        Presentation presentation = Presentation::Shown, std::shared_ptr<AnswerViewMemory> views = {});
    // A window for a conversation that may have run already (a request sent without a window):
    // it shows its prompt, its answers and how its newest request ended.
    QuillvaneWindow(std::unique_ptr<Conversation> conversation, SettingsProvider settingsProvider,
        Presentation presentation = Presentation::Shown, std::shared_ptr<AnswerViewMemory> views = {});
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
    // Brings the window on screen (or to the front) and makes it the active one.
    void present();

    void setRequestHooks(RequestStarted started, RequestFinished finished);
    // Gives up the request under way, as its key pressed again asks: what came of it stays, the
    // status line says "Stopped." and the request ends as abandoned. False when none runs.
    bool stop();
    // The answer shown, as it came (never the model's thinking): the newest unless the user stepped
    // back to an earlier one.
    QString answer() const;
    // The thinking a reasoning model sent before its answer, shown apart from it.
    QString thinking() const;
    // The thinking is shown in full, not only as its line.
    bool isThinkingExpanded() const { return m_answerPane->isThinkingExpanded(); }
    void setThinkingExpanded(bool expanded) { m_answerPane->setThinkingExpanded(expanded); }

    // Offers Replace selection and Insert after selection; with replaceIsDefault, Enter replaces.
    void setAnswerPlacer(AnswerPlacer placer, bool replaceIsDefault);
    // The answer opens as its changes against the captured selection.
    void setChangesFirst() { m_answerPane->setChangesFirst(); }

    // The window's conversation and its service clients, for driving it in tests. Each client
    // is made when first needed.
    Conversation &conversation() const { return *m_conversation; }
    QuillvaneApi *api() const;
    ServiceClient *client(ServiceSettings::Service service);

    // The text the key captured, which the answer may replace: the Changes view compares the
    // answer with it. A window without one offers the plain and formatted views only.
    void setCapturedSelection(const QString &selection) { m_answerPane->setCapturedSelection(selection); }
    QString capturedSelection() const { return m_answerPane->capturedSelection(); }
    // Shows the answer this way, without making it the choice new windows open with. Changes
    // falls back to the remembered plain or formatted view where there is no captured selection.
    void showView(AnswerView view) { m_answerPane->showView(view); }
    AnswerView shownView() const { return m_answerPane->shownView(); }
    // Compares the captured selection with the answer shown, all of it again.
    void refreshChanges() { m_answerPane->refreshChanges(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildWidgets(std::shared_ptr<AnswerViewMemory> views);
    void holdUnsent(const QString &prompt, const QString &note, qsizetype caretAt = -1);
    void connectSignals();
    void connectConversation();
    void showConversation();
    void leaveWaiting();
    void showAnswered();
    void showError(const QString &error);
    void endRequest(RequestOutcome outcome);
    void continueInWindow();
    // The answer on show is another one now: the changes view follows it once there is one.
    void shownAnswerChanged();
    void updateAnswerControls();

    void clickedSendPromptButton();
    void clickedClipboardLabel();
    void clickedContinueConversationButton();
    void clickedCloseButton();
    void clickedTryAgainButton();

    void apiRequestStarted();
    void apiErrorResponse(const QString &error);
    void apiSuccessResponse(const QString &response);
    void apiStreamingResponse(const QString &additionalText);
    void apiStreamingThinking(const QString &additionalText);
    void apiAnswered();
    void apiContinuationChanged();
    void apiAnswerShown();
    void apiRequestFinished(RequestOutcome outcome);

    PromptBox *m_promptEdit = nullptr;
    QHBoxLayout *m_responseHeader = nullptr;
    CustomQPushButton *m_closeButton = nullptr;
    CustomQPushButton *m_sendPromptButton = nullptr;
    std::unique_ptr<Conversation> m_conversation;
    SettingsProvider m_settingsProvider;
    std::unique_ptr<StatusReport> m_status;
    AnswerPane *m_answerPane = nullptr;
    std::unique_ptr<AnswerControls> m_answerControls;
    std::unique_ptr<WindowBottomRow> m_bottomRow;
    AnswerPlacing *m_answerPlacing = nullptr;
    RequestStarted m_requestStarted;
    RequestFinished m_requestFinished;
};

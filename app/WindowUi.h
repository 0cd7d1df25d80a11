// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/PluginUi.h"
#include "window/AnswerViewMemory.h"
#include "window/QuillvaneWindow.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>

#include <memory>

class QMessageBox;

// The plugin's user interface in the program: prompt windows and a message box. Nothing here
// blocks: windows and the box delete themselves when the user closes them, and whatever is
// still open when the program ends goes with this object, before the application object.
class WindowUi final : public PluginUi
{
public:
    WindowUi();
    ~WindowUi() override;

    WindowUi(const WindowUi &) = delete;
    WindowUi &operator=(const WindowUi &) = delete;

    void openFreePrompt(const SettingsProvider &settings, const RequestObserver &requests) override;
    void openPrompt(const QString &promptText, const SettingsProvider &settings, const RequestObserver &requests,
        const SelectionSource &source) override;
    void openPromptWithoutSelection(const QString &promptText, qsizetype caretAt, const SettingsProvider &settings,
        const RequestObserver &requests) override;
    void openPromptToCheck(
        const QString &promptText, const SettingsProvider &settings, const RequestObserver &requests) override;
    void openConversation(std::unique_ptr<Conversation> conversation, const SettingsProvider &settings,
        const RequestObserver &requests, WindowFocus focus) override;
    void bringForward() override;
    void prepareWindow() override;
    std::optional<QString> focusedWindowSelection() override;
    void showMessage(const QString &text) override;

    // Every request of the program goes through this one manager, the windows' and the plugin's:
    // one network thread and one connection cache however many windows come and go, so a
    // connection kept open by the service serves every window.
    QNetworkAccessManager &network() { return m_network; }
    // The view of answers chosen last in any of its windows, which each new window opens with.
    AnswerViewMemory &answerViews() { return *m_answerViews; }

private:
    // A window not on screen yet: the one prepared while its key was down, or a new one. It is
    // shown with showInBackground.
    QuillvaneWindow *newWindow(const SettingsProvider &settings, const RequestObserver &requests);

    // Declared first, so it goes last: windows abort their requests through it as they go.
    QNetworkAccessManager m_network;
    QList<QPointer<QuillvaneWindow>> m_windows;
    // Opened without the focus and not yet brought forward, oldest first.
    QList<QPointer<QuillvaneWindow>> m_inBackground;
    // Built while a key was down, not shown yet; the next window asked for is this one.
    QPointer<QuillvaneWindow> m_prepared;
    QPointer<QMessageBox> m_message;
    const std::shared_ptr<AnswerViewMemory> m_answerViews = std::make_shared<AnswerViewMemory>();
};

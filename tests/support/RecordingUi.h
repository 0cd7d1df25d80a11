// SPDX-License-Identifier: MIT
#pragma once

#include "api/Conversation.h"
#include "plugin/PluginUi.h"

#include <QStringList>

// Stands in for the prompt window where a test looks at the plugin logic alone: it notes what
// the plugin asked for, as "free", "prompt:<text>", "unsent:<text>" (nothing was selected),
// "check:<text>" (the clipboard's text where no chord can be sent), "conversation:<prompt>" (a
// conversation sent without a window that opens in one after all) and "message:<text>", counts
// the calls to bring windows forward and to prepare one, and keeps what it was given for the
// newest window, to use it as a window would.
class RecordingUi final : public PluginUi
{
public:
    void openFreePrompt(const SettingsProvider &settings, const RequestObserver &observer) override
    {
        requests.append(QStringLiteral("free"));
        lastSettings = settings;
        lastObserver = observer;
    }
    void openPrompt(const QString &promptText, const SettingsProvider &settings, const RequestObserver &observer,
        const SelectionSource &source) override
    {
        requests.append(QStringLiteral("prompt:") + promptText);
        lastSettings = settings;
        lastObserver = observer;
        lastSource = source;
    }
    void openConversation(std::unique_ptr<Conversation> conversation, const SettingsProvider &settings,
        const RequestObserver &observer, WindowFocus focus) override
    {
        requests.append(QStringLiteral("conversation:") + conversation->prompt());
        lastWindowFocus = focus;
        lastSettings = settings;
        lastObserver = observer;
        lastConversation = std::move(conversation);
    }
    void openPromptWithoutSelection(const QString &promptText, qsizetype caretAt, const SettingsProvider &settings,
        const RequestObserver &observer) override
    {
        requests.append(QStringLiteral("unsent:") + promptText);
        lastCaret = caretAt;
        lastSettings = settings;
        lastObserver = observer;
    }
    void openPromptToCheck(
        const QString &promptText, const SettingsProvider &settings, const RequestObserver &observer) override
    {
        requests.append(QStringLiteral("check:") + promptText);
        lastSettings = settings;
        lastObserver = observer;
    }
    std::optional<QString> focusedWindowSelection() override { return ownSelection; }
    void bringForward() override { ++forwards; }
    void prepareWindow() override { ++preparations; }
    void showMessage(const QString &text) override { requests.append(QStringLiteral("message:") + text); }

    QStringList requests;
    // What a window of the program holding the focus has selected; none: the focus is elsewhere.
    std::optional<QString> ownSelection;
    int forwards = 0;
    int preparations = 0;
    SettingsProvider lastSettings;
    RequestObserver lastObserver;
    std::unique_ptr<Conversation> lastConversation;
    WindowFocus lastWindowFocus = WindowFocus::Take;
    SelectionSource lastSource;
    // Where the newest window without a selection puts the caret.
    qsizetype lastCaret = -1;
};

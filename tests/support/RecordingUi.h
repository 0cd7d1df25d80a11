// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/PluginUi.h"

#include <QStringList>

// Stands in for the prompt window where a test looks at the plugin logic alone: it notes what
// the plugin asked for, as "free", "prompt:<text>", "unsent:<text>" (nothing was selected),
// "check:<text>" (the clipboard's text where no chord can be sent), "replace:<text>" and
// "message:<text>", counts the calls to bring windows forward and to
// prepare one, and keeps what it was given for the newest window, to use it as a window would.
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
    void sendWithoutWindow(const QString &promptText, const SettingsProvider &settings, const AnswerHandler &answered,
        const RequestObserver &observer, WindowFocus focus) override
    {
        requests.append(QStringLiteral("replace:") + promptText);
        lastWindowFocus = focus;
        lastSettings = settings;
        lastObserver = observer;
        lastAnswerHandler = answered;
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
    AnswerHandler lastAnswerHandler;
    WindowFocus lastWindowFocus = WindowFocus::Take;
    SelectionSource lastSource;
    // Where the newest window without a selection puts the caret.
    qsizetype lastCaret = -1;
};

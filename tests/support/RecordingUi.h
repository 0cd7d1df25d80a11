// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/PluginUi.h"

#include <QStringList>

// Stands in for the prompt window where a test looks at the plugin logic alone: it notes what
// the plugin asked for, as "free", "prompt:<text>", "replace:<text>" and "message:<text>", and
// keeps what it was given for the newest window, to use it as a window would.
class RecordingUi final : public PluginUi
{
public:
    void openFreePrompt(const SettingsProvider &settings, const RequestObserver &observer) override
    {
        requests.append(QStringLiteral("free"));
        lastSettings = settings;
        lastObserver = observer;
    }
    void openPrompt(
        const QString &promptText, const SettingsProvider &settings, const RequestObserver &observer) override
    {
        requests.append(QStringLiteral("prompt:") + promptText);
        lastSettings = settings;
        lastObserver = observer;
    }
    void sendWithoutWindow(const QString &promptText, const SettingsProvider &settings, const AnswerHandler &answered,
        const RequestObserver &observer) override
    {
        requests.append(QStringLiteral("replace:") + promptText);
        lastSettings = settings;
        lastObserver = observer;
        lastAnswerHandler = answered;
    }
    void showMessage(const QString &text) override { requests.append(QStringLiteral("message:") + text); }

    QStringList requests;
    SettingsProvider lastSettings;
    RequestObserver lastObserver;
    AnswerHandler lastAnswerHandler;
};

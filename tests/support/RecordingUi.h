// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/PluginUi.h"

#include <QStringList>

// Stands in for the prompt window where a test looks at the plugin logic alone: it notes what
// the plugin asked for, as "free", "prompt:<text>", "unsent:<text>" (nothing was selected) and
// "message:<text>", counts the calls to bring windows forward and to prepare one, and keeps the settings provider
// of the newest window, to ask it as a window would.
class RecordingUi final : public PluginUi
{
public:
    void openFreePrompt(const SettingsProvider &settings) override
    {
        requests.append(QStringLiteral("free"));
        lastSettings = settings;
    }
    void openPrompt(const QString &promptText, const SettingsProvider &settings) override
    {
        requests.append(QStringLiteral("prompt:") + promptText);
        lastSettings = settings;
    }
    void openPromptWithoutSelection(const QString &promptText, const SettingsProvider &settings) override
    {
        requests.append(QStringLiteral("unsent:") + promptText);
        lastSettings = settings;
    }
    void bringForward() override { ++forwards; }
    void prepareWindow() override { ++preparations; }
    void showMessage(const QString &text) override { requests.append(QStringLiteral("message:") + text); }

    QStringList requests;
    int forwards = 0;
    int preparations = 0;
    SettingsProvider lastSettings;
};

// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/PluginUi.h"

#include <QStringList>

// Stands in for the prompt window where a test looks at the plugin logic alone: it notes what
// the plugin asked for, as "free", "prompt:<text>" and "message:<text>", and keeps the settings
// provider of the newest window, to ask it as a window would.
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
    void showMessage(const QString &text) override { requests.append(QStringLiteral("message:") + text); }

    QStringList requests;
    SettingsProvider lastSettings;
};

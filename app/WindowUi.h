// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/PluginUi.h"

// The plugin's user interface in the program: prompt windows and a message box.
class WindowUi final : public PluginUi
{
public:
    void openFreePrompt(const SettingsProvider &settings) override;
    void openPrompt(const QString &promptText, const SettingsProvider &settings) override;
    void showMessage(const QString &text) override;
};

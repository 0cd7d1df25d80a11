// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/PluginUi.h"

// The plugin's user interface in the program: prompt windows and a message box.
class WindowUi final : public PluginUi
{
public:
    void openFreePrompt(const TokenProvider &token) override;
    void openPrompt(const QString &promptText, const TokenProvider &token) override;
    void showMessage(const QString &text) override;
};

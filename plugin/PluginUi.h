// SPDX-License-Identifier: MIT
#pragma once

#include "api/ServiceSettings.h"

#include <QString>

#include <functional>

// What the plugin logic asks of the user interface. The program answers with the prompt window
// and a message box; the plugin itself builds no widget, so it runs without a GUI platform.
class PluginUi
{
public:
    // Returns the service settings of the moment for one key: a window asks each time it sends
    // a prompt, so a change on a settings page applies to the windows already open.
    using SettingsProvider = std::function<ServiceSettings()>;

    virtual ~PluginUi() = default;

    // A window in which the user types a prompt and sends it.
    virtual void openFreePrompt(const SettingsProvider &settings) = 0;
    // A window holding promptText that sends it at once.
    virtual void openPrompt(const QString &promptText, const SettingsProvider &settings) = 0;
    // Tells the user why a key did nothing.
    virtual void showMessage(const QString &text) = 0;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <functional>

// What the plugin logic asks of the user interface. The program answers with the prompt window
// and a message box; the plugin itself builds no widget, so it runs without a GUI platform.
class PluginUi
{
public:
    // Returns the API token of the moment: a window asks each time it sends a prompt.
    using TokenProvider = std::function<QString()>;

    virtual ~PluginUi() = default;

    // A window in which the user types a prompt and sends it.
    virtual void openFreePrompt(const TokenProvider &token) = 0;
    // A window holding promptText that sends it at once.
    virtual void openPrompt(const QString &promptText, const TokenProvider &token) = 0;
    // Tells the user why a key did nothing.
    virtual void showMessage(const QString &text) = 0;
};

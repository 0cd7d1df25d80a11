// SPDX-License-Identifier: MIT
#pragma once

#include "app/WindowUi.h"
#include "plugin/QuillvanePlugin.h"

// The plugin as the program wires it to its windows, holding the service's token, with one
// prompt key ("Summarise") placed as the host places it.
class WiredPlugin final
{
public:
    WiredPlugin(const QString &token, const QString &context, const QString &action);

    QuillvanePlugin &plugin() { return m_plugin; }

private:
    WindowUi m_ui;
    QuillvanePlugin m_plugin;
};

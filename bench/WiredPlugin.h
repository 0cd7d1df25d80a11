// SPDX-License-Identifier: MIT
#pragma once

#include "app/WindowUi.h"
#include "plugin/QuillvanePlugin.h"

#include <QJsonObject>

// The plugin as the program wires it to its windows, holding the service's token, with one
// prompt key ("Summarise") placed as the host places it, with any further settings of its own.
class WiredPlugin final
{
public:
    WiredPlugin(const QString &token, const QString &context, const QString &action, const QJsonObject &keySettings = {});

    QuillvanePlugin &plugin() { return m_plugin; }

private:
    WindowUi m_ui;
    QuillvanePlugin m_plugin;
};

// SPDX-License-Identifier: MIT
#pragma once

#include "app/WindowUi.h"
#include "plugin/QuillvanePlugin.h"

#include <QJsonObject>
#include <QStringList>

// The plugin as the program wires it to its windows, with prompt keys placed and pressed as the
// host does, and what it tells the host: its log lines and the marks its keys show.
class WindowedPlugin final
{
public:
    explicit WindowedPlugin(const QJsonObject &globalSettings);

    // A prompt key with these settings ("prompt", "after_answer") appears.
    void place(const QString &context, const QJsonObject &keySettings);
    // The key goes down and up, as a person presses it.
    void press(const QString &context);
    // Only the key's release reaches the plugin.
    void release(const QString &context);
    // The key is a step of a multi-action: the host sends its press and release at once, each with
    // "isInMultiAction" and the step's settings, for a context it has not shown as a key.
    void pressInMultiAction(const QString &context, const QJsonObject &keySettings);

    QuillvanePlugin &plugin() { return m_plugin; }
    WindowUi &ui() { return m_ui; }

    QStringList hostLog;
    // "ok" or "alert", in the order the keys showed them.
    QStringList marks;
    // The keys that showed the alert.
    QStringList alerts;

private:
    WindowUi m_ui;
    QuillvanePlugin m_plugin{m_ui, m_ui.network()};
};

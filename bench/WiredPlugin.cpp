// SPDX-License-Identifier: MIT
#include "WiredPlugin.h"

#include <QJsonObject>

WiredPlugin::WiredPlugin(const QString &token, const QString &context, const QString &action)
    : m_plugin(m_ui, m_ui.network())
{
    QJsonObject global{{"settings", QJsonObject{{"quillvane_api_token", token}}}};
    m_plugin.didReceiveGlobalSettings(global);
    QString placedContext = context;
    QString placedAction = action;
    QJsonObject placed{{"settings", QJsonObject{{"prompt", "Summarise"}}}};
    m_plugin.willAppear(placedContext, placedAction, placed);
}

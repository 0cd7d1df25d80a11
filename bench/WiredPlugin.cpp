// SPDX-License-Identifier: MIT
#include "WiredPlugin.h"

#include <QJsonObject>

WiredPlugin::WiredPlugin(const QString &token, const QString &context, const QString &action, const QJsonObject &keySettings)
    : m_plugin(m_ui, m_ui.network())
{
    // Offscreen no chord can be sent: the prompt key sends the clipboard's text, as chosen.
    QJsonObject global{{"settings", QJsonObject{{"quillvane_api_token", token}, {"without_copy", "send"}}}};
    m_plugin.didReceiveGlobalSettings(global);
    QString placedContext = context;
    QString placedAction = action;
    QJsonObject settings = keySettings;
    settings.insert(QStringLiteral("prompt"), QStringLiteral("Summarise"));
    QJsonObject placed{{"settings", settings}};
    m_plugin.willAppear(placedContext, placedAction, placed);
}

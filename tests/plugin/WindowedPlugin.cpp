// SPDX-License-Identifier: MIT
#include "WindowedPlugin.h"

namespace {

const QString kPromptAction = QStringLiteral("io.quillvane.plugin.prompt");

} // namespace

WindowedPlugin::WindowedPlugin(const QJsonObject &globalSettings)
{
    QObject::connect(
        &m_plugin, &QuillvanePlugin::sendLogMessage, &m_plugin, [this](QString line) { hostLog.append(line); });
    QObject::connect(&m_plugin, &QuillvanePlugin::showOk, &m_plugin, [this](QString &) { marks.append("ok"); });
    QObject::connect(&m_plugin, &QuillvanePlugin::showAlert, &m_plugin, [this](QString &context) {
        marks.append("alert");
        alerts.append(context);
    });
    QJsonObject payload{{"settings", globalSettings}};
    m_plugin.didReceiveGlobalSettings(payload);
}

void WindowedPlugin::place(const QString &context, const QJsonObject &keySettings)
{
    QString key = context;
    QString action = kPromptAction;
    QJsonObject payload{{"settings", keySettings}};
    m_plugin.willAppear(key, action, payload);
}

void WindowedPlugin::press(const QString &context)
{
    QString key = context;
    QString action = kPromptAction;
    QJsonObject payload;
    m_plugin.keyDown(key, action, payload);
    release(context);
}

void WindowedPlugin::release(const QString &context)
{
    QString key = context;
    QString action = kPromptAction;
    QJsonObject payload;
    m_plugin.keyUp(key, action, payload);
}

void WindowedPlugin::pressInMultiAction(const QString &context, const QJsonObject &keySettings)
{
    QString key = context;
    QString action = kPromptAction;
    QJsonObject payload{{"settings", keySettings}, {"isInMultiAction", true}};
    m_plugin.keyDown(key, action, payload);
    m_plugin.keyUp(key, action, payload);
}

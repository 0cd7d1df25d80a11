// SPDX-License-Identifier: MIT
#include "XPluginSession.h"

#include "LocalAssistantService.h"
#include "PluginProcess.h"
#include "SelectionClientProcess.h"
#include "TestHost.h"

#include <QJsonObject>
#include <QTest>

XPluginSession::XPluginSession() = default;

XPluginSession::~XPluginSession()
{
    stop();
}

void XPluginSession::start(const QString &token)
{
    m_token = token;
    m_service = std::make_unique<LocalAssistantService>();
    m_service->setToken(token);
    QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
    m_editor = std::make_unique<SelectionClientProcess>();
    QVERIFY(m_editor->start());
    m_host = std::make_unique<TestHost>();
    QVERIFY(m_host->listen());
    m_plugin = std::make_unique<PluginProcess>();
}

void XPluginSession::stop()
{
    m_plugin.reset();
    m_host.reset();
    m_editor.reset();
    m_service.reset();
}

bool XPluginSession::startPlugin()
{
    m_plugin->environment().insert("QT_QPA_PLATFORM", "xcb");
    m_plugin->environment().insert("QUILLVANE_SERVICE_DOMAIN", m_service->serviceDomain());
    m_plugin->environment().insert("QUILLVANE_CA_CERTIFICATES", m_service->certificatePath());
    m_plugin->start(PluginProcess::hostArguments(m_host->port()));
    if (m_host->waitForEvent("getGlobalSettings").isEmpty())
        return false;
    m_host->send({{"event", "didReceiveGlobalSettings"},
        {"payload", QJsonObject{{"settings", QJsonObject{{"quillvane_api_token", m_token}}}}}});
    return true;
}

QStringList XPluginSession::hostLog() const
{
    QStringList lines;
    for (const QJsonObject &frame : m_host->framesWithEvent("logMessage"))
        lines.append(frame.value("payload").toObject().value("message").toString());
    return lines;
}

bool XPluginSession::endSession()
{
    m_host->closeClient();
    if (!m_plugin->waitForExit())
        return false;
    return m_plugin->exitStatus() == QProcess::NormalExit && m_plugin->exitCode() == 0
        && !m_plugin->logText().contains(m_token);
}

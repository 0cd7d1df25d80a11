// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class LocalAssistantService;
class PluginProcess;
class SelectionClientProcess;
class TestHost;

// The real plugin binary on the X server, joined to the test host and to the local HTTPS
// service, beside another X client holding a text and the keyboard focus: what an end-to-end
// test of a key on X starts from. The parts live from start() to stop().
class XPluginSession final
{
public:
    XPluginSession();
    ~XPluginSession();
    XPluginSession(const XPluginSession &) = delete;
    XPluginSession &operator=(const XPluginSession &) = delete;

    // Starts the service, which takes token, the selection client and the host. A part that does
    // not start fails the running test, as QVERIFY does.
    void start(const QString &token);
    // The plugin goes first, then the host, the selection client and the service.
    void stop();

    // Starts the plugin on the X server, pointed at the service, and hands it the token in the
    // global settings it asks for; false when it never asks.
    bool startPlugin();
    // The lines the plugin logged through the host, in order.
    QStringList hostLog() const;
    // The host goes as the Stream Deck application goes when it quits; true when the plugin
    // followed cleanly and no line of its log holds the token.
    bool endSession();

    LocalAssistantService &service() const { return *m_service; }
    SelectionClientProcess &editor() const { return *m_editor; }
    TestHost &host() const { return *m_host; }
    PluginProcess &plugin() const { return *m_plugin; }

private:
    QString m_token;
    std::unique_ptr<LocalAssistantService> m_service;
    std::unique_ptr<SelectionClientProcess> m_editor;
    std::unique_ptr<TestHost> m_host;
    std::unique_ptr<PluginProcess> m_plugin;
};

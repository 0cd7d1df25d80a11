// SPDX-License-Identifier: MIT
#pragma once

#include <QDir>
#include <QPlainTextEdit>
#include <QString>

class LocalAssistantService;
class PluginProcess;
class TestHost;

// One scripted session: a notes window with a selected paragraph, the local assistant
// service, a host that launches the real plugin and presses its prompt key.
class DemoRun final
{
public:
    struct Options
    {
        QDir screenshotDir;
        int holdSeconds = 0;
        // The prompt goes to the local service's OpenAI-compatible API instead of its own.
        bool openAi = false;
    };

    explicit DemoRun(const Options &options);

    // Runs the whole session; returns the process exit status.
    int run();

private:
    bool showNotes();
    bool startPlugin(TestHost &host, PluginProcess &plugin, const LocalAssistantService &service);
    void placeButtons(TestHost &host, const LocalAssistantService &service);
    bool pressPromptKey(TestHost &host, LocalAssistantService &service);
    void streamAnswer(LocalAssistantService &service);
    QString screenshot(const QString &name);
    void say(const QString &line);

    Options m_options;
    QPlainTextEdit m_notes;
    QStringList m_screenshots;
};

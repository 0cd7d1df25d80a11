// SPDX-License-Identifier: MIT
#include "DemoRun.h"

#include "LocalAssistantService.h"
#include "PluginProcess.h"
#include "TestHost.h"
#include "XWindows.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextStream>

namespace {

const QString kToken = QStringLiteral("demo-token");
const QString kOpenAiKey = QStringLiteral("demo-openai-key");
const QString kOpenAiModel = QStringLiteral("local-model");
const QString kPromptContext = QStringLiteral("DEMO-PROMPT-KEY");
const QString kFreeContext = QStringLiteral("DEMO-FREE-KEY");
const QString kPromptAction = QStringLiteral("io.quillvane.plugin.prompt");
const QString kPrompt = QStringLiteral("Rewrite this paragraph in plain, friendly English:");
const QString kParagraph
    = QStringLiteral("Pursuant to the aforementioned correspondence, the undersigned hereby wishes to convey that the "
                     "scheduled maintenance window shall be postponed until such time as the requisite personnel have "
                     "been duly notified.");

} // namespace

DemoRun::DemoRun(const Options &options)
    : m_options(options)
{
}

void DemoRun::say(const QString &line)
{
    QTextStream(stdout) << "demo: " << line << Qt::endl;
}

int DemoRun::run()
{
    LocalAssistantService service;
    service.setToken(kToken);
    service.setOpenAiKey(kOpenAiKey);
    service.setManualPacing(true);
    if (!service.start()) {
        say(QStringLiteral("the local assistant service did not start: ") + service.errorString());
        return 1;
    }
    if (m_options.openAi)
        say(QStringLiteral("local OpenAI-compatible service on %1").arg(service.openAiBaseUrl()));
    else
        say(QStringLiteral("local assistant service on https://%1").arg(service.serviceDomain()));

    if (!showNotes())
        return 1;

    TestHost host;
    PluginProcess plugin;
    if (!startPlugin(host, plugin, service))
        return 1;
    placeButtons(host, service);
    if (!pressPromptKey(host, service))
        return 1;
    streamAnswer(service);

    if (m_options.holdSeconds > 0) {
        say(QStringLiteral("leaving the windows up for %1 s").arg(m_options.holdSeconds));
        QTest::qWait(m_options.holdSeconds * 1000);
    }

    say(QStringLiteral("closing the connection, as the Stream Deck application does when it quits"));
    host.closeClient();
    if (!plugin.waitForExit() || plugin.exitCode() != 0) {
        say(QStringLiteral("the plugin did not end cleanly"));
        return 1;
    }
    say(QStringLiteral("plugin ended with status 0; what it wrote to its log file:"));
    QTextStream(stdout) << plugin.logText();
    for (const QString &path : std::as_const(m_screenshots))
        say(QStringLiteral("screenshot: ") + path);
    return m_screenshots.isEmpty() ? 1 : 0;
}

bool DemoRun::showNotes()
{
    m_notes.setWindowTitle(QStringLiteral("Notes"));
    m_notes.setPlainText(kParagraph);
    m_notes.setGeometry(780, 60, 460, 220);
    m_notes.show();
    m_notes.selectAll();
    m_notes.activateWindow();
    m_notes.raise();
    if (!QTest::qWaitForWindowActive(&m_notes, 10000)) {
        say(QStringLiteral("the notes window did not get the focus"));
        return false;
    }
    say(QStringLiteral("notes window shows a selected paragraph"));
    return true;
}

bool DemoRun::startPlugin(TestHost &host, PluginProcess &plugin, const LocalAssistantService &service)
{
    if (!host.listen())
        return false;
    QProcessEnvironment &environment = plugin.environment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QUILLVANE_SERVICE_DOMAIN"), service.serviceDomain());
    environment.insert(QStringLiteral("QUILLVANE_CA_CERTIFICATES"), service.certificatePath());
    environment.insert(QStringLiteral("QUILLVANE_CHAT_URL"), service.chatUrl());

    const QStringList arguments = PluginProcess::hostArguments(host.port());
    say(QStringLiteral("starting the plugin as the Stream Deck application does: quillvane ")
        + arguments.mid(0, 6).join(' ') + QStringLiteral(" -info {...}"));
    plugin.start(arguments);
    if (host.waitForEvent(QStringLiteral("getGlobalSettings")).isEmpty()) {
        say(QStringLiteral("the plugin did not register"));
        return false;
    }
    say(QStringLiteral("plugin registered and asked for its global settings"));
    return true;
}

void DemoRun::placeButtons(TestHost &host, const LocalAssistantService &service)
{
    QJsonObject global;
    if (!m_options.openAi)
        global.insert("quillvane_api_token", kToken);
    if (m_options.openAi) {
        // What the settings page writes for a user of their own model alone.
        global.insert("service", "openai");
        global.insert("openai_base_url", service.openAiBaseUrl());
        global.insert("openai_model", kOpenAiModel);
        global.insert("openai_api_key", kOpenAiKey);
        say(QStringLiteral("global settings: the OpenAI-compatible service at %1, model %2")
                .arg(service.openAiBaseUrl(), kOpenAiModel));
    }
    host.send({{"event", "didReceiveGlobalSettings"}, {"payload", QJsonObject{{"settings", global}}}});
    const auto appear = [&host](const QString &context, const QString &action, const QJsonObject &settings) {
        host.send({{"event", "willAppear"}, {"action", action}, {"context", context}, {"device", "DEMO-DEVICE"},
            {"payload",
                QJsonObject{{"settings", settings}, {"coordinates", QJsonObject{{"column", 0}, {"row", 0}}},
                    {"controller", "Keypad"}, {"isInMultiAction", false}}}});
    };
    appear(kFreeContext, QStringLiteral("io.quillvane.plugin.bringup"), {});
    appear(kPromptContext, kPromptAction, {{"prompt", kPrompt}});
    say(QStringLiteral("two keys placed: a free prompt and \"%1\"").arg(kPrompt));
}

bool DemoRun::pressPromptKey(TestHost &host, LocalAssistantService &service)
{
    m_notes.activateWindow();
    (void)QTest::qWaitForWindowActive(&m_notes, 5000);

    QSignalSpy requests(&service, &LocalAssistantService::requestReceived);
    const QJsonObject key{{"action", kPromptAction}, {"context", kPromptContext}, {"device", "DEMO-DEVICE"},
        {"payload",
            QJsonObject{{"settings", QJsonObject{{"prompt", kPrompt}}},
                {"coordinates", QJsonObject{{"column", 0}, {"row", 0}}}, {"isInMultiAction", false}}}};
    QJsonObject down = key;
    down.insert("event", "keyDown");
    QJsonObject up = key;
    up.insert("event", "keyUp");
    say(QStringLiteral("pressing the prompt key"));
    host.send(down);
    host.send(up);

    if (!requests.wait(20000)) {
        say(QStringLiteral("no request reached the assistant service"));
        return false;
    }
    say(QStringLiteral("the service received the prompt and the selected paragraph (%1 %2, %3 bytes)")
            .arg(QString::fromLatin1(service.lastRequest().method), QString::fromLatin1(service.lastRequest().target))
            .arg(service.lastRequest().body.size()));
    return true;
}

void DemoRun::streamAnswer(LocalAssistantService &service)
{
    // The service holds every piece after the first until it is released, so the pictures
    // show the same moments however fast the machine is.
    // A chat-completions stream opens with the role alone; the picture shows the first words.
    if (m_options.openAi) {
        QTest::qWait(500);
        service.releaseNextPiece();
    }
    QTest::qWait(1500);
    screenshot(QStringLiteral("streaming"));
    for (int piece = 0; piece < 8; ++piece) {
        service.releaseNextPiece();
        QTest::qWait(600);
    }
    QTest::qWait(1000);
    screenshot(QStringLiteral("answered"));
}

QString DemoRun::screenshot(const QString &name)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QPixmap desktop = screen->grabWindow(0);
    const QString prefix = m_options.openAi ? QStringLiteral("demo-openai-") : QStringLiteral("demo-");
    const QString desktopPath = m_options.screenshotDir.filePath(QStringLiteral("%1%2-desktop.png").arg(prefix, name));
    desktop.save(desktopPath);
    m_screenshots.append(desktopPath);

    const QRect window = XWindows::mappedWindowGeometry(QStringLiteral("AI Quillvane"));
    if (window.isValid()) {
        const QString windowPath
            = m_options.screenshotDir.filePath(QStringLiteral("%1%2-window.png").arg(prefix, name));
        desktop.copy(window).save(windowPath);
        m_screenshots.append(windowPath);
    }
    return desktopPath;
}

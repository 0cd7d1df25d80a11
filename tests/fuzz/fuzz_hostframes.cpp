// SPDX-License-Identifier: MIT
// What the host sends, through the program's own path: each line of the input is one text frame
// handed to the connection's frame handler, which decodes the event and calls the plugin wired
// to it as the program wires it. The user interface is a recording stand-in and every request
// (a key's warm-up, the settings page's check) gets a scripted reply, so no window opens and
// nothing reaches the network. Besides not crashing, the plugin must never put the
// API token into a log line at info level or above, nor into the host's log.
#include "FuzzCheck.h"
#include "RecordingUi.h"
#include "ScriptedNetwork.h"
#include "app/PluginWiring.h"
#include "plugin/QuillvanePlugin.h"
#include "streamdeck/ESDPluginBase.h"

#include <QGuiApplication>
#include <QMetaObject>

#include <cstdint>
#include <memory>

namespace {

const QString kUUID = QStringLiteral("io.quillvane.plugin");
const QByteArray kSecret("qv-fuzz-token-5d1e");
const QString kGlobalSettings = QStringLiteral(
    R"({"event":"didReceiveGlobalSettings","payload":{"settings":{"quillvane_api_token":"qv-fuzz-token-5d1e"}}})");

bool g_inputHoldsSecret = false;

// Debug lines are dropped by the program's own handler too; the others are what its log file
// would keep.
void checkMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && !g_inputHoldsSecret)
        FuzzCheck::require(!message.contains(QLatin1String(kSecret)), "no log line shows the token");
}

// As QWebSocket hands over a text frame: its bytes read as UTF-8 (a frame that is not valid
// UTF-8 never gets this far; the socket fails the connection).
void deliver(ESDPluginBase &connection, const QString &frame)
{
    QMetaObject::invokeMethod(&connection, "streamdeck_onDataReceived", Qt::DirectConnection, Q_ARG(QString, frame));
    // Key handling may leave work for the event loop, as the program's loop would run it next.
    QCoreApplication::processEvents();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    qInstallMessageHandler(checkMessage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    g_inputHoldsSecret = input.contains(kSecret);

    RecordingUi ui;
    ScriptedNetwork network;
    ESDPluginBase connection(28196, kUUID, QStringLiteral("registerPlugin"), QStringLiteral("{}"));
    QuillvanePlugin plugin(ui, network);
    plugin.m_pluginUUID = kUUID;
    wirePlugin(connection, plugin);
    QObject::connect(&plugin, &QuillvanePlugin::sendLogMessage, &plugin, [](const QString &line) {
        if (!g_inputHoldsSecret)
            FuzzCheck::require(!line.contains(QLatin1String(kSecret)), "no host log line shows the token");
    });

    deliver(connection, kGlobalSettings);
    for (const QByteArray &frame : input.split('\n'))
        deliver(connection, QString::fromUtf8(frame));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

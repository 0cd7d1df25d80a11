// SPDX-License-Identifier: MIT
#include "api/QuillvaneConfig.h"
#include "app/ConsoleIcon.h"
#include "app/DisplaySession.h"
#include "app/LogMessageHandler.h"
#include "app/MemoryRelease.h"
#include "app/PluginWiring.h"
#include "app/TerminationSignals.h"
#include "app/WindowActivation.h"
#include "app/WindowUi.h"
#include "plugin/HostDevices.h"
#include "plugin/QuillvanePlugin.h"
#include "plugin/SystemSecretStore.h"
#include "resources/Translations.h"
#include "streamdeck/ESDPluginBase.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <memory>

int main(int argc, char *argv[])
{
    releaseLargeBlocksToSystem();
    preferX11Display();
    QApplication app(argc, argv);
    // From here a termination request waits in the event loop for the plugin to take it.
    TerminationSignals termination;

    // Named before the application name is set, so Qt uses the executable's base name.
    const QString logFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir logDir(logFolder);
    if (!logDir.exists())
        logDir.mkpath(logFolder);
    setLogFolder(logFolder);
    qInstallMessageHandler(logMessageHandler);

    setConsoleIcon();
    letWindowsTakeTheFocus();

    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLVANE_VERSION));
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption portOption(QStringLiteral("port"), QString(), QStringLiteral("port"), QStringLiteral("0"));
    QCommandLineOption uuidOption(QStringLiteral("pluginUUID"), QString(), QStringLiteral("pluginUUID"));
    QCommandLineOption registerOption(QStringLiteral("registerEvent"), QString(), QStringLiteral("registerEvent"));
    QCommandLineOption infoOption(QStringLiteral("info"), QString(), QStringLiteral("info"));
    parser.addOption(portOption);
    parser.addOption(uuidOption);
    parser.addOption(registerOption);
    parser.addOption(infoOption);
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.process(app);

    qInfo() << "Quillvane plugin run with: " << QCoreApplication::arguments();
    logMissingX11Display();

    const int port = parser.value(portOption).toInt();
    const QString pluginUUID = parser.value(uuidOption);
    const QString registerEvent = parser.value(registerOption);
    const QString info = parser.value(infoOption);
    const QJsonObject hostInfo = QJsonDocument::fromJson(info.toUtf8()).object();
    // The windows, the message box and the texts for the settings pages speak the host's language.
    const Translations translations(
        hostInfo.value(QLatin1String("application")).toObject().value(QLatin1String("language")).toString());

    ESDPluginBase connection(port, pluginUUID, registerEvent, info);
    if (!connection.ConnectToStreamDeck()) {
        qInfo() << "Quillvane plugin unable to connect to Stream Deck websocket!";
        return 1;
    }

    QCoreApplication::setApplicationName(QStringLiteral("AI Quillvane"));
    QCoreApplication::setOrganizationDomain(QuillvaneConfig::serviceDomain());
    QGuiApplication::setQuitOnLastWindowClosed(false);

    WindowUi ui;
    // The API token and keys, under the plugin's name: where QtKeychain was built in, the system
    // keychain; otherwise a store that sends them back to the host's settings.
    const std::unique_ptr<SecretStore> secrets = SystemSecretStore::create(QStringLiteral("AI Quillvane"));
    QuillvanePlugin plugin(ui, ui.network(), *secrets);
    plugin.m_pluginUUID = pluginUUID;
    plugin.setLanguage(translations.language());
    wirePlugin(connection, plugin);
    HostDevices devices(hostInfo);
    wireDevices(connection, devices, plugin);
    wireTermination(termination, plugin);

    return QApplication::exec();
}

// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/ButtonRecord.h"
#include "plugin/ClipboardTurns.h"
#include "plugin/GlobalSettingsStore.h"
#include "plugin/KeyDisplay.h"
#include "plugin/KeyRegistry.h"
#include "plugin/KeyServices.h"
#include "plugin/KeyTokenQuestion.h"
#include "plugin/PluginSecrets.h"
#include "plugin/PluginUi.h"
#include "plugin/Presets.h"
#include "plugin/PromptRun.h"
#include "plugin/PromptTemplate.h"
#include "plugin/QuillvaneUtils.h"
#include "plugin/ServiceSecrets.h"
#include "plugin/SettingsPages.h"
#include "streamdeck/ESDSDKTarget.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class SecretStore;

// The plugin's own logic: it builds and wires the parts (the registry of visible keys, the
// global settings, the services' secrets, the settings pages, what the keys show, the clipboard's
// turns and the prompt runs) and routes each host event to them. It talks to the host only through its slots and signals,
// and to the user only through the PluginUi it is given.
class QuillvanePlugin final : public QObject
{
    Q_OBJECT

public:
    // Connection checks and warm-ups go through network, which outlives the plugin and which
    // the windows share: one connection cache for the whole program.
    // The API token and API keys go to secrets, the system keychain; without one they stay in
    // the host's global settings.
    QuillvanePlugin(PluginUi &ui, QNetworkAccessManager &network, SecretStore &secrets, QObject *parent = nullptr);
    QuillvanePlugin(PluginUi &ui, QNetworkAccessManager &network, QObject *parent = nullptr);
    ~QuillvanePlugin() override;

    // Read access to the registry, for the key handling and for inspection.
    bool hasButton(const QString &context) const { return m_registry.contains(context); }
    ButtonRecord button(const QString &context) const { return m_registry.record(context); }

    // What a window opened by this key sends with now: the key's service from the global
    // settings' list (the first when it has none, or when its own was removed), that service's
    // address and credentials, and the key's model over the service's.
    ServiceSettings serviceSettings(const QString &context) const { return m_services.settings(context); }

    // The side of the key images the plugin draws, 72 or 144 (KeyImages::sizeForHost).
    void setKeyImageSize(int pixels) { m_keys.feedback().setImageSize(pixels); }
    // The host's language, as the program's translations chose it from -info ("de", "zh_TW";
    // empty: English): a dial shows and sends the presets in it.
    void setLanguage(const QString &language) { m_keys.setLanguage(language); }

    QString m_pluginUUID;

public slots:
    void streamDeckDisconnected();
    // The host closed the connection: nothing written after this reaches it.
    void hostClosed();
    void keyDown(QString &context, QString &action, QJsonObject &payload);
    void keyUp(QString &context, QString &action, QJsonObject &payload);
    // A dial steps through its prompts when turned and runs the one it shows when pressed; a
    // touch of its part of the strip opens a free-prompt window.
    void dialRotate(QString &context, QString &action, QJsonObject &payload);
    void dialDown(QString &context, QString &action, QJsonObject &payload);
    void dialUp(QString &context, QString &action, QJsonObject &payload);
    void touchTap(QString &context, QString &action, QJsonObject &payload);
    void willAppear(QString &context, QString &action, QJsonObject &payload);
    void willDisappear(QString &context, QString &action, QJsonObject &payload);
    void didReceiveGlobalSettings(QJsonObject &payload);
    void propertyInspectorDidAppear(QString &context, QString &action, QJsonObject &payload);
    void propertyInspectorDidDisappear(QString &context, QString &action, QJsonObject &payload);
    void didReceiveSettings(QString &context, QString &action, QJsonObject &payload);
    // A settings page's question; the answer goes back with sendToPropertyInspector.
    void sendToPlugin(QString &context, QString &action, QJsonObject &payload);

signals:
    void SetActionTitle(QString &title, QString &context, ESDSDKTarget target);
    void setGlobalSettings(QJsonObject &payload_settings, QString &context);
    void setSettings(QJsonObject &settings, QString &context);
    void sendToPropertyInspector(QString &action, QString &context, QJsonObject &payload);
    void sendLogMessage(QString message);
    // What the keys show: an empty image is the manifest's.
    void setImage(QString &image, QString &context, ESDSDKTarget target);
    void showOk(QString &context);
    void showAlert(QString &context);
    // What a dial's part of the touch strip shows, by the items of layouts/prompt.json.
    void setFeedback(QJsonObject &feedback, QString &context);
    // What the host says a dial's triggers do.
    void setTriggerDescription(QJsonObject &descriptions, QString &context);

private:
    QuillvanePlugin(PluginUi &ui, QNetworkAccessManager &network, SecretStore *secrets, QObject *parent);

    void connectKeys();
    void connectSettings();
    PromptRun::Plugin forRuns();
    void leave();
    void noteKeyToken(const QString &context, const QJsonObject &settings);

    void globalSettingsWritten(const QJsonObject &settings);
    void readSecrets();
    void keychainChanged();

    PluginUi &m_ui;
    KeyRegistry m_registry;
    GlobalSettingsStore m_settings;
    ServiceSecrets m_serviceSecrets;
    KeyServices m_services;
    SettingsPages m_pages;
    KeyTokenQuestion m_keyTokens;
    // What the keys and dials show.
    KeyDisplay m_keys;
    // Captures and pastes both borrow the clipboard, so they take turns.
    ClipboardTurns m_clipboard;
    PromptRun m_run;
    // Set when the host has gone or the system asked the program to end: a capture still
    // finishing then opens nothing, and none starts.
    bool m_hostGone = false;
    bool m_hostClosed = false;
};

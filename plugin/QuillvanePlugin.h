// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/ButtonRecord.h"
#include "plugin/ClipboardTurns.h"
#include "plugin/GlobalSettingsStore.h"
#include "plugin/KeyDisplay.h"
#include "plugin/KeyRegistry.h"
#include "plugin/KeyTokens.h"
#include "plugin/PluginSecrets.h"
#include "plugin/PluginUi.h"
#include "plugin/Presets.h"
#include "plugin/PromptRun.h"
#include "plugin/PromptTemplate.h"
#include "plugin/QuillvaneUtils.h"
#include "streamdeck/ESDSDKTarget.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class SecretStore;

// The plugin's own logic: the registry of visible keys, the API token and the reaction to
// key releases. It talks to the host only through its slots and signals, and to the user
// only through the PluginUi it is given.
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
    ServiceSettings serviceSettings(const QString &context) const;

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

    // Windows read the settings when the user sends, not when they open: they may change meanwhile.
    PluginUi::SettingsProvider settingsProvider(const QString &context) const;
    void connectKeys();
    PromptRun::Plugin forRuns();
    QString standingInstructions() const;
    void leave();
    void checkService(const QString &context, const QString &action, const QJsonObject &request);
    void noteKeyToken(const QString &context, const QJsonObject &settings);
    void settleKeyTokens();
    QJsonObject keyTokenService() const;
    QJsonObject keyTokenQuestion() const;
    void tellKeyTokenQuestion();
    void answerKeyToken(const QString &context, const QString &action, const QJsonObject &answer);
    void cleanKeys(const QList<KeyTokens::Key> &keys);
    QJsonObject serviceOf(const ButtonRecord &record) const;
    bool usesRemovedService(const QString &context) const;
    QString quillvaneToken() const;

    void globalSettingsWritten(const QJsonObject &settings);
    QString settingsToken() const;
    QString secretOf(const QJsonObject &service) const;
    void readSecrets();
    void keepGivenSecret(const QString &id, const QString &value);
    void afterGlobalSettings(const std::function<void()> &run);
    void keepSecret(const QString &id, const QString &value, const std::function<void()> &done);
    void secretKept(const QString &id, const QString &value);
    void secretInSettings(const QString &id, const QString &value);
    void forgetMovedSecrets(const QJsonArray &before);
    void migrateSecrets();
    void markKeychainEntries();
    void dropLeftoverSecrets();
    void keychainChanged();
    QJsonObject secretStoreStatus() const;
    void tellOpenPages(const QJsonObject &message);
    void reveal(const QString &context, const QString &action, const QString &id);

    PluginUi &m_ui;
    KeyRegistry m_registry;
    // Only where no store is given.
    std::unique_ptr<SecretStore> m_ownStore;
    PluginSecrets m_secrets;
    bool m_hasStore = false;
    // Secrets a page gave for a service the settings do not hold yet, by service id.
    QMap<QString, QString> m_unplacedSecrets;
    // What waits for the first global settings: a secret belongs to a service of their list.
    QList<std::function<void()>> m_afterGlobalSettings;
    // Secrets on their way from the global settings into the keychain, by service id.
    QSet<QString> m_migrating;
    GlobalSettingsStore m_settings;
    // Tokens found on keys, unused until the user answers on a settings page.
    KeyTokens m_keyTokens;
    // The question about them the open pages were told last.
    QJsonObject m_keyTokenAsked;
    // The settings pages on screen, by key context, with their action.
    QMap<QString, QString> m_openPages;
    // What the keys and dials show.
    KeyDisplay m_keys;
    // Captures and pastes both borrow the clipboard, so they take turns.
    ClipboardTurns m_clipboard;
    PromptRun m_run;
    // Set when the host has gone or the system asked the program to end: a capture still
    // finishing then opens nothing, and none starts.
    bool m_hostGone = false;
    bool m_hostClosed = false;
    QNetworkAccessManager &m_network;
};

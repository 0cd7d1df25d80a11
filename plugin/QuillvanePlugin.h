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
#include "plugin/PromptTemplate.h"
#include "plugin/QuillvaneUtils.h"
#include "plugin/ServiceSecrets.h"
#include "plugin/SettingsPages.h"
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

// The plugin's own logic: it builds and wires the parts (the registry of visible keys, the
// global settings, the services' secrets, the settings pages) and routes each host event to
// them; the reaction to key releases. It talks to the host only through its slots and signals,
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
    using PasteKind = ClipboardTurns::PasteKind;
    using PasteResult = ClipboardTurns::PasteResult;

    QuillvanePlugin(PluginUi &ui, QNetworkAccessManager &network, SecretStore *secrets, QObject *parent);

    PluginUi::SettingsProvider settingsProvider(const QString &context) const
    {
        return m_services.settingsProvider(context);
    }
    // Shows the requests of what the UI opened for a key on that key; the first may be the one
    // the press already shows.
    PluginUi::RequestObserver requestObserver(
        const QString &context, const QString &action, KeyFeedback::Ticket pressTicket = 0);
    void sendToPlace(const QString &context, const QString &text, const SelectedText &captured, PasteKind kind,
        const PluginUi::RequestObserver &requests, KeyFeedback::Ticket ticket, std::uint64_t focus, bool inMultiAction);
    PluginUi::SelectionSource selectionSource(
        const SelectedText &captured, const ButtonRecord &record, std::uint64_t focus);
    PluginUi::AnswerPlacer placer(std::uint64_t focus, const QString &selection);
    static QString whyNotPlaced(PasteResult result);
    void sendWithoutCapture(const QString &context, const PromptTemplate &prompt, const QString &app,
        ButtonRecord::AfterAnswer after, KeyFeedback::Ticket ticket, std::uint64_t focus, bool inMultiAction);
    void placeAnswer(const QString &context, const QString &text, PasteKind kind,
        const PluginUi::RequestObserver &requests, std::uint64_t focus, const std::optional<QString> &selection,
        bool inMultiAction);
    static PasteKind pasteKind(ButtonRecord::AfterAnswer after);
    static PromptTemplate::Values valuesNow(const QString &app);
    // A key that shows busy stops what it shows when pressed again; false when it shows nothing.
    bool stopKey(const QString &context);
    void runPrompt(const QString &context, const ButtonRecord &record, bool inMultiAction);
    void openFreePrompt(const QString &context, const QString &action);
    void prepareRelease(const QString &context);
    void connectKeys();
    void connectSettings();
    void leave();
    bool needsCheck(const SelectedText &captured) const;
    void noteKeyToken(const QString &context, const QJsonObject &settings);
    bool usesRemovedService(const QString &context) const { return m_services.usesRemovedService(context); }

    void globalSettingsWritten(const QJsonObject &settings);
    // A prompt key's press, from the key to its capture.
    struct Press
    {
        ButtonRecord record;
        PromptTemplate prompt;
        QString app;
        QString context;
        KeyFeedback::Ticket ticket;
        std::uint64_t focus;
        bool inMultiAction;
    };
    void answerCapture(const Press &press, const SelectedText &captured);
    void secretsNotRead(KeyFeedback::Ticket ticket);
    void readSecrets();
    void keychainChanged();

    PluginUi &m_ui;
    KeyRegistry m_registry;
    GlobalSettingsStore m_settings;
    ServiceSecrets m_serviceSecrets;
    // m_serviceSecrets' keychain.
    PluginSecrets &m_secrets;
    KeyServices m_services;
    SettingsPages m_pages;
    KeyTokenQuestion m_keyTokens;
    // What the keys and dials show; m_feedback its KeyFeedback.
    KeyDisplay m_keys;
    KeyFeedback &m_feedback;
    // How to stop each request under way that a key shows, by its ticket.
    QHash<KeyFeedback::Ticket, PluginUi::Stop> m_stops;
    // Captures and pastes both borrow the clipboard, so they take turns.
    ClipboardTurns m_clipboard;
    // Set when the host has gone or the system asked the program to end: a capture still
    // finishing then opens nothing, and none starts.
    bool m_hostGone = false;
    bool m_hostClosed = false;
    QNetworkAccessManager &m_network;
};

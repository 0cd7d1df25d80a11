// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/CaptureQueue.h"
#include "plugin/KeyFeedback.h"
#include "plugin/PluginSecrets.h"
#include "plugin/PluginUi.h"
#include "plugin/QuillvaneUtils.h"
#include "streamdeck/ESDSDKTarget.h"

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

class QEventLoop;
class QNetworkAccessManager;
class SecretStore;

// One placed key of the plugin, as last announced by the host.
struct ButtonRecord
{
    QString action;
    QString prompt;
    // The key's own model for an OpenAI-compatible service; empty: the shared one.
    QString model;
    // The answer goes in place of the selection instead of into a window ("after_answer").
    bool replaceSelection = false;
};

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
    bool hasButton(const QString &context) const { return m_buttonCache.contains(context); }
    ButtonRecord button(const QString &context) const { return m_buttonCache.value(context); }

    // What a window opened by this key sends with now: the service chosen in the global
    // settings, its address and credentials, and the key's model over the shared one.
    ServiceSettings serviceSettings(const QString &context) const;

    // The side of the key images the plugin draws, 72 or 144 (KeyImages::sizeForHost).
    void setKeyImageSize(int pixels) { m_feedback.setImageSize(pixels); }

    QString m_pluginUUID;

public slots:
    void streamDeckDisconnected();
    void keyDown(QString &context, QString &action, QJsonObject &payload);
    void keyUp(QString &context, QString &action, QJsonObject &payload);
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

private:
    // Whether a token found on a key replaces the one all keys share, or only fills its absence.
    enum class SharedToken {
        Replace,
        FillIfEmpty,
    };

    // A key whose settings still hold "api_token", as earlier settings pages stored it there.
    // The token moves to the global settings and leaves the key: key settings travel with
    // exported profiles.
    struct TokenMove
    {
        QString context;
        QString token;
        QJsonObject keySettingsWithoutToken;
        bool cleanKey = true;
        SharedToken policy = SharedToken::Replace;
    };

    // An answer waiting to go in place of the selection it was asked about.
    struct Paste
    {
        QString answer;
        // The window that had the focus at the key's press.
        std::uint64_t focus = 0;
        PluginUi::AnswerPlaced placed;
    };

    QuillvanePlugin(PluginUi &ui, QNetworkAccessManager &network, SecretStore *secrets, QObject *parent);

    // Windows read the settings when the user sends, not when they open: they may change meanwhile.
    PluginUi::SettingsProvider settingsProvider(const QString &context) const;
    // Shows the requests of what the UI opened for a key on that key; the first may be the one
    // the press already shows.
    PluginUi::RequestObserver requestObserver(
        const QString &context, const QString &action, KeyFeedback::Ticket pressTicket = 0);
    void sendToReplace(const QString &context, const QString &text, const SelectedText &captured,
        const PluginUi::RequestObserver &requests, KeyFeedback::Ticket ticket, std::uint64_t focus);
    void connectFeedback();
    void readKeySettings(ButtonRecord &record, const QJsonObject &settings);
    SelectedText captureSelection();
    void leave();
    SelectedText selectionNow();
    void logCannotCopy();
    bool needsCheck(const SelectedText &captured) const;
    void runPastes();
    void pasteFinished(QuillvaneUtils::PasteOutcome outcome);
    void checkService(const QString &context, const QString &action, const QJsonObject &request);
    void takeTokenFromKey(const QString &context, const QJsonObject &settings, SharedToken policy);
    void applyTokenMoves();
    void writeGlobalSetting(QLatin1String key, const QJsonValue &value);
    void writeGlobalSettings(const QJsonObject &changes, const QStringList &removals);
    void answerCapture(const QString &prompt, const QString &context, bool replace, KeyFeedback::Ticket ticket,
        std::uint64_t focus, const SelectedText &captured);
    void secretsNotRead(KeyFeedback::Ticket ticket);
    QString secret(const QString &entry) const;
    void keepSecret(const QString &entry, const QString &value, const std::function<void()> &done);
    void secretKept(const QString &entry, const QString &value);
    void secretInSettings(const QString &entry, const QString &value);
    void migrateSecrets();
    void markKeychainEntries();
    void keychainChanged();
    QJsonObject secretStoreStatus() const;
    void tellOpenPages(const QJsonObject &message);
    void reveal(const QString &context, const QString &action, const QString &entry);

    PluginUi &m_ui;
    QMap<QString, ButtonRecord> m_buttonCache;
    // Only where no store is given.
    std::unique_ptr<SecretStore> m_ownStore;
    PluginSecrets m_secrets;
    // The secrets the global settings held last, by entry: where there is no keychain.
    QMap<QString, QString> m_settingsSecrets;
    // Secrets on their way from the global settings into the keychain, by entry.
    QSet<QString> m_migrating;
    // Global settings are one object that the host replaces whole: every write is the last
    // object received with the change merged in, and none is made before one has arrived.
    QJsonObject m_globalSettings;
    bool m_globalSettingsReceived = false;
    // Writes asked for before the first global settings arrived, made into them.
    QJsonObject m_pendingChanges;
    QStringList m_pendingRemovals;
    QList<TokenMove> m_tokenMoves;
    // The settings pages on screen, by key context, with their action.
    QMap<QString, QString> m_openPages;
    KeyFeedback m_feedback;
    CaptureQueue m_captures;
    // Captures and pastes both borrow the clipboard, so they take turns: a paste waits for the
    // capture under way, a capture for the paste under way.
    QList<Paste> m_pastes;
    bool m_capturing = false;
    bool m_pasting = false;
    // Set while a capture waits for the paste under way.
    QEventLoop *m_waitForPaste = nullptr;
    // Set when the host has gone or the system asked the program to end: a capture still
    // finishing then opens nothing, and none starts.
    bool m_hostGone = false;
    // Why no copy chord can be sent here has been logged.
    bool m_cannotCopyLogged = false;
    QNetworkAccessManager &m_network;
};

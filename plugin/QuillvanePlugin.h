// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/CaptureQueue.h"
#include "plugin/KeyFeedback.h"
#include "plugin/PluginUi.h"
#include "plugin/QuillvaneUtils.h"
#include "streamdeck/ESDSDKTarget.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <cstdint>

class QEventLoop;
class QNetworkAccessManager;

// One placed key of the plugin, as last announced by the host.
struct ButtonRecord
{
    QString action;
    QString prompt;
    // The service the key uses, by its id in the global settings' list; empty: the first one.
    QString serviceId;
    // The key's own model for an OpenAI-compatible service; empty: the service's default.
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
    QuillvanePlugin(PluginUi &ui, QNetworkAccessManager &network, QObject *parent = nullptr);
    ~QuillvanePlugin() override;

    // Read access to the registry, for the key handling and for inspection.
    bool hasButton(const QString &context) const { return m_buttonCache.contains(context); }
    ButtonRecord button(const QString &context) const { return m_buttonCache.value(context); }

    // What a window opened by this key sends with now: the key's service from the global
    // settings' list (the first when it has none, or when its own was removed), that service's
    // address and credentials, and the key's model over the service's.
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
    QJsonObject serviceOf(const ButtonRecord &record) const;
    bool usesRemovedService(const QString &context) const;
    QString quillvaneToken() const;

    PluginUi &m_ui;
    QMap<QString, ButtonRecord> m_buttonCache;
    // Global settings are one object that the host replaces whole: every write is the last
    // object received with the change merged in, and none is made before one has arrived.
    QJsonObject m_globalSettings;
    bool m_globalSettingsReceived = false;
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

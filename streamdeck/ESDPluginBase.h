// SPDX-License-Identifier: MIT
#pragma once

#include "streamdeck/ESDPluginModel.h"
#include "streamdeck/ESDSDKTarget.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QWebSocket>

// The plugin's side of the Stream Deck plugin protocol: one WebSocket to the host, events
// in as typed signals, commands out through slots. It never reconnects.
class ESDPluginBase final : public QObject
{
    Q_OBJECT

public:
    ESDPluginBase(int port, const QString &pluginUUID, const QString &registerEvent, const QString &info,
        QObject *parent = nullptr);
    ~ESDPluginBase() override;

    // Validates the launch parameters and starts opening the socket without waiting.
    bool ConnectToStreamDeck();
    // Recognises one received event and emits its signal; false when nothing matched.
    bool parseMessage(QJsonObject &message);
    void WriteJSON(const QJsonObject &message);

signals:
    void DeviceDidConnect(QString &deviceId, QJsonObject &deviceInfo);
    void DeviceDidDisconnect(QString &deviceId);
    // Stream Deck 7.0: a connected device's name or size changed; deviceInfo is the whole new one.
    void DeviceDidChange(QString &deviceId, QJsonObject &deviceInfo);
    void KeyDown(QString &context, QString &action, QJsonObject &payload);
    void KeyUp(QString &context, QString &action, QJsonObject &payload);
    void WillAppear(QString &context, QString &action, QJsonObject &payload);
    void WillDisappear(QString &context, QString &action, QJsonObject &payload);
    void TitleParametersDidChange(QString &context, QString &action, QJsonObject &payload);
    void ApplicationDidLaunch(QString &event, QJsonObject &payload);
    void ApplicationDidTerminate(QString &event, QJsonObject &payload);
    void PropertyInspectorDidAppear(QString &context, QString &action, QJsonObject &payload);
    void PropertyInspectorDidDisappear(QString &context, QString &action, QJsonObject &payload);
    void SendToPlugin(QString &context, QString &action, QJsonObject &payload);
    void DidReceiveSettings(QString &context, QString &action, QJsonObject &payload);
    // A dial of a Stream Deck + and its part of the touch strip (the "Encoder" controller).
    void DialRotate(QString &context, QString &action, QJsonObject &payload);
    void DialDown(QString &context, QString &action, QJsonObject &payload);
    void DialUp(QString &context, QString &action, QJsonObject &payload);
    void TouchTap(QString &context, QString &action, QJsonObject &payload);
    void DidReceiveGlobalSettings(QJsonObject &payload);
    void SystemDidWakeUp();
    void StreamDeckConnected();
    void StreamDeckDisconnected();

public slots:
    void Cleanup();

    void SetSettings(QJsonObject &settings, QString &context);
    void SetGlobalSettings(QJsonObject &settings, QString &context);
    void GetSettings(QString &context);
    void GetGlobalSettings(QString &context);
    void OpenURL(QString &url);
    void SetState(int &state, QString &context);
    void SetTitle(QString &title, QString &context, ESDSDKTarget target = kESDSDKTarget_HardwareAndSoftware);
    void SetImage(QString &base64Str, QString &context, ESDSDKTarget target = kESDSDKTarget_HardwareAndSoftware);
    void ShowAlert(QString &context);
    void ShowOk(QString &context);
    void SendToPropertyInspector(QString &action, QString &context, QJsonObject &payload);
    void SwitchProfile(QString &deviceId, QString &profileName);
    // What a dial's part of the touch strip shows: values by the keys of its layout's items.
    void SetFeedback(QJsonObject &feedback, QString &context);
    // A built-in layout ("$B1") or the plugin-relative path of a layout file.
    void SetFeedbackLayout(QString &layout, QString &context);
    // The texts the host shows for the dial's triggers ("rotate", "push", "touch", "longTouch");
    // an empty object brings back the manifest's.
    void SetTriggerDescription(QJsonObject &descriptions, QString &context);
    void LogMessage(QString message);

private slots:
    void streamdeck_onConnected();
    void streamdeck_onDisconnected();
    void streamdeck_onDataReceived(QString message);

private:
    void disconnectSocketSignals();
    void sendContextCommand(const char *event, const QString &context);

    ESDPluginModel m_pluginModel;
    QWebSocket m_webSocket;
};

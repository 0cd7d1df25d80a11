// SPDX-License-Identifier: MIT
#include "streamdeck/ESDPluginBase.h"

#include "streamdeck/ESDActionModel.h"
#include "streamdeck/ESDDeviceModel.h"
#include "streamdeck/ESDEventModel.h"

#include <QDebug>
#include <QJsonDocument>
#include <QUrl>
#include <QVariantMap>

namespace {

const QLatin1String kEvent("event");
const QLatin1String kContext("context");
const QLatin1String kPayload("payload");
const QLatin1String kPngDataPrefix("data:image/png;base64,");
const QLatin1String kImageDataUrl("data:image/");
// Traces show this much of a message. A host may send megabytes in one frame; quoting all of it
// into a debug line, which the log drops anyway, would cost several times that in memory.
constexpr qsizetype kTraceLength = 2000;

QString traceOf(const QString &message)
{
    if (message.size() <= kTraceLength)
        return message;
    return message.left(kTraceLength) + QStringLiteral("\u2026 (%1 characters)").arg(message.size());
}

} // namespace

ESDPluginBase::ESDPluginBase(
    int port, const QString &pluginUUID, const QString &registerEvent, const QString &info, QObject *parent)
    : QObject(parent)
    , m_pluginModel(port, pluginUUID, registerEvent, info)
    , m_webSocket(QString(), QWebSocketProtocol::VersionLatest, nullptr)
{
}

ESDPluginBase::~ESDPluginBase()
{
    Cleanup();
}

bool ESDPluginBase::ConnectToStreamDeck()
{
    if (!m_pluginModel.isValid())
        return false;

    // The address itself, never a name: hosts listen on 127.0.0.1 only, and "localhost" often
    // resolves to ::1 first, where any local process could be listening on the same port.
    const QUrl url(QStringLiteral("ws://127.0.0.1:") + QString::number(m_pluginModel.port), QUrl::TolerantMode);
    m_webSocket.open(url);
    connect(&m_webSocket, &QWebSocket::connected, this, &ESDPluginBase::streamdeck_onConnected);
    connect(&m_webSocket, &QWebSocket::disconnected, this, &ESDPluginBase::streamdeck_onDisconnected);
    // QWebSocket refuses an address it cannot use (a port above 65535) without ever reporting
    // a disconnection; report it like any other failed opening, from the event loop.
    if (m_webSocket.state() == QAbstractSocket::UnconnectedState)
        QMetaObject::invokeMethod(this, &ESDPluginBase::streamdeck_onDisconnected, Qt::QueuedConnection);
    return true;
}

void ESDPluginBase::streamdeck_onConnected()
{
    qDebug() << "ESDPluginBase => WebSocket is open!";
    // Messages are only taken once the registration can go out first.
    connect(&m_webSocket, &QWebSocket::textMessageReceived, this, &ESDPluginBase::streamdeck_onDataReceived);

    QJsonObject registration;
    m_pluginModel.toJson(registration);
    WriteJSON(registration);

    QJsonObject request;
    request.insert(kEvent, QStringLiteral("getGlobalSettings"));
    request.insert(kContext, m_pluginModel.pluginUUID);
    WriteJSON(request);

    emit StreamDeckConnected();
}

void ESDPluginBase::streamdeck_onDisconnected()
{
    qDebug() << "ESDPluginBase => Websocket is closed! Close reason: " << m_webSocket.closeReason();
    disconnectSocketSignals();
    emit StreamDeckDisconnected();
}

void ESDPluginBase::streamdeck_onDataReceived(QString message)
{
    qDebug() << "ESDPluginBase => Received JSON: " << traceOf(message);
    QJsonObject object = QJsonDocument::fromJson(message.toUtf8()).object();
    if (!parseMessage(object))
        qDebug() << "ESDPluginBase => Could not parse received message!";
}

void ESDPluginBase::disconnectSocketSignals()
{
    disconnect(&m_webSocket, &QWebSocket::textMessageReceived, this, &ESDPluginBase::streamdeck_onDataReceived);
    disconnect(&m_webSocket, &QWebSocket::connected, this, &ESDPluginBase::streamdeck_onConnected);
    disconnect(&m_webSocket, &QWebSocket::disconnected, this, &ESDPluginBase::streamdeck_onDisconnected);
}

void ESDPluginBase::Cleanup()
{
    if (!m_webSocket.isValid())
        return;
    qDebug() << "ESDPluginBase => Communication is closed!";
    // Disconnected first, so a close the plugin starts itself never reports a lost host.
    disconnectSocketSignals();
    m_webSocket.close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("Normal exit"));
}

void ESDPluginBase::WriteJSON(const QJsonObject &message)
{
    const QString text = QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    qDebug() << "ESDPluginBase => WriteJSON: " << traceOf(text);
    m_webSocket.sendTextMessage(text);
    // The socket would write only once control is back in the event loop: after the rest of the
    // handler that sent this, a window built, say. The host hears back at once instead.
    m_webSocket.flush();
}

bool ESDPluginBase::parseMessage(QJsonObject &message)
{
    // The frame itself was traced on arrival; its keys say how it will be read.
    qDebug() << Q_FUNC_INFO << message.keys();

    if (message.contains(QLatin1String("device"))) {
        ESDDeviceModel model;
        model.fromJson(message);
        if (model.event == QLatin1String("deviceDidConnect")) {
            emit DeviceDidConnect(model.device, model.deviceInfo);
            return true;
        }
        if (model.event == QLatin1String("deviceDidChange")) {
            emit DeviceDidChange(model.device, model.deviceInfo);
            return true;
        }
        if (model.event == QLatin1String("deviceDidDisconnect")) {
            emit DeviceDidDisconnect(model.device);
            return true;
        }
    }

    if (message.contains(QLatin1String("action"))) {
        ESDActionModel model;
        model.fromJson(message);
        using ActionSignal = void (ESDPluginBase::*)(QString &, QString &, QJsonObject &);
        static const std::pair<QLatin1String, ActionSignal> actionEvents[] = {
            {QLatin1String("keyDown"), &ESDPluginBase::KeyDown},
            {QLatin1String("keyUp"), &ESDPluginBase::KeyUp},
            {QLatin1String("willAppear"), &ESDPluginBase::WillAppear},
            {QLatin1String("willDisappear"), &ESDPluginBase::WillDisappear},
            {QLatin1String("titleParametersDidChange"), &ESDPluginBase::TitleParametersDidChange},
            {QLatin1String("propertyInspectorDidAppear"), &ESDPluginBase::PropertyInspectorDidAppear},
            {QLatin1String("propertyInspectorDidDisappear"), &ESDPluginBase::PropertyInspectorDidDisappear},
            {QLatin1String("sendToPlugin"), &ESDPluginBase::SendToPlugin},
            {QLatin1String("didReceiveSettings"), &ESDPluginBase::DidReceiveSettings},
            {QLatin1String("dialRotate"), &ESDPluginBase::DialRotate},
            {QLatin1String("dialDown"), &ESDPluginBase::DialDown},
            {QLatin1String("dialUp"), &ESDPluginBase::DialUp},
            {QLatin1String("touchTap"), &ESDPluginBase::TouchTap},
        };
        for (const auto &[name, signal] : actionEvents) {
            if (model.event == name) {
                emit(this->*signal)(model.context, model.action, model.payload);
                return true;
            }
        }
        return false;
    }

    if (message.contains(kEvent)) {
        ESDEventModel model;
        model.fromJson(message);
        if (model.event == QLatin1String("applicationDidLaunch")) {
            emit ApplicationDidLaunch(model.event, model.payload);
            return true;
        }
        if (model.event == QLatin1String("applicationDidTerminate")) {
            emit ApplicationDidTerminate(model.event, model.payload);
            return true;
        }
        if (model.event == QLatin1String("systemDidWakeUp")) {
            emit SystemDidWakeUp();
            return true;
        }
        if (model.event == QLatin1String("didReceiveGlobalSettings")) {
            emit DidReceiveGlobalSettings(model.payload);
            return true;
        }
    }
    return false;
}

void ESDPluginBase::sendContextCommand(const char *event, const QString &context)
{
    QJsonObject message;
    message.insert(kEvent, QLatin1String(event));
    message.insert(kContext, context);
    WriteJSON(message);
}

void ESDPluginBase::SetSettings(QJsonObject &settings, QString &context)
{
    WriteJSON({{kEvent, QStringLiteral("setSettings")}, {kContext, context}, {kPayload, settings}});
}

void ESDPluginBase::SetGlobalSettings(QJsonObject &settings, QString &context)
{
    WriteJSON({{kEvent, QStringLiteral("setGlobalSettings")}, {kContext, context}, {kPayload, settings}});
}

void ESDPluginBase::GetSettings(QString &context)
{
    sendContextCommand("getSettings", context);
}

void ESDPluginBase::GetGlobalSettings(QString &context)
{
    sendContextCommand("getGlobalSettings", context);
}

void ESDPluginBase::OpenURL(QString &url)
{
    WriteJSON({{kEvent, QStringLiteral("openUrl")}, {kPayload, QJsonObject{{QStringLiteral("url"), url}}}});
}

void ESDPluginBase::SetState(int &state, QString &context)
{
    WriteJSON({{kEvent, QStringLiteral("setState")}, {kContext, context},
        {kPayload, QJsonObject{{QStringLiteral("state"), state}}}});
}

void ESDPluginBase::SetTitle(QString &title, QString &context, ESDSDKTarget target)
{
    const QJsonObject payload{{QStringLiteral("target"), static_cast<int>(target)}, {QStringLiteral("title"), title}};
    WriteJSON({{kEvent, QStringLiteral("setTitle")}, {kContext, context}, {kPayload, payload}});
}

// An empty image is the host's reset to the manifest's image. A data URL of any image type goes
// as it is: Base64 never holds a colon, so only bare Base64 of a PNG lacks the prefix.
void ESDPluginBase::SetImage(QString &base64Str, QString &context, ESDSDKTarget target)
{
    const QString image
        = base64Str.isEmpty() || base64Str.startsWith(kImageDataUrl) ? base64Str : kPngDataPrefix + base64Str;
    const QJsonObject payload{{QStringLiteral("target"), static_cast<int>(target)}, {QStringLiteral("image"), image}};
    WriteJSON({{kEvent, QStringLiteral("setImage")}, {kContext, context}, {kPayload, payload}});
}

void ESDPluginBase::ShowAlert(QString &context)
{
    sendContextCommand("showAlert", context);
}

void ESDPluginBase::ShowOk(QString &context)
{
    sendContextCommand("showOk", context);
}

void ESDPluginBase::SendToPropertyInspector(QString &action, QString &context, QJsonObject &payload)
{
    WriteJSON({{kEvent, QStringLiteral("sendToPropertyInspector")}, {kContext, context},
        {QStringLiteral("action"), action}, {kPayload, payload}});
}

void ESDPluginBase::SwitchProfile(QString &deviceId, QString &profileName)
{
    WriteJSON({{kEvent, QStringLiteral("switchToProfile")}, {kContext, m_pluginModel.pluginUUID},
        {QStringLiteral("device"), deviceId}, {kPayload, QJsonObject{{QStringLiteral("profile"), profileName}}}});
}

void ESDPluginBase::SetFeedback(QJsonObject &feedback, QString &context)
{
    WriteJSON({{kEvent, QStringLiteral("setFeedback")}, {kContext, context}, {kPayload, feedback}});
}

void ESDPluginBase::SetFeedbackLayout(QString &layout, QString &context)
{
    WriteJSON({{kEvent, QStringLiteral("setFeedbackLayout")}, {kContext, context},
        {kPayload, QJsonObject{{QStringLiteral("layout"), layout}}}});
}

// Only the four triggers the host knows go out, and only as text.
void ESDPluginBase::SetTriggerDescription(QJsonObject &descriptions, QString &context)
{
    QJsonObject payload;
    for (const char *trigger : {"longTouch", "push", "rotate", "touch"}) {
        const QJsonValue text = descriptions.value(QLatin1String(trigger));
        if (text.isString())
            payload.insert(QLatin1String(trigger), text);
    }
    WriteJSON({{kEvent, QStringLiteral("setTriggerDescription")}, {kContext, context}, {kPayload, payload}});
}

void ESDPluginBase::LogMessage(QString message)
{
    WriteJSON({{kEvent, QStringLiteral("logMessage")}, {kPayload, QJsonObject{{QStringLiteral("message"), message}}}});
}

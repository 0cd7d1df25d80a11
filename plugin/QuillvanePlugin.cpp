// SPDX-License-Identifier: MIT
#include "plugin/QuillvanePlugin.h"

#include "plugin/CopyChord.h"
#include "plugin/KeyImages.h"
#include "plugin/PromptTemplate.h"
#include "plugin/QuillvaneUtils.h"
#include "plugin/ServiceList.h"

#include "api/ServiceRequest.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QVariantMap>

#include <memory>
#include <utility>

namespace {

// How long after a capture no further key must ask for one before a window may take the focus.
constexpr int kCaptureSettleMs = 100;

const QLatin1String kSettings("settings");
const QLatin1String kPrompt("prompt");
// Where no copy chord can be sent: "show" the clipboard's text in a window, unsent (also when
// missing), or "send" it as the selection, for users who copy before pressing the key.
const QLatin1String kWithoutCopy("without_copy");
const QLatin1String kSendClipboard("send");
// From a settings page: {"check": "openai"} asks for a check of the connection to an
// OpenAI-compatible service.
const QLatin1String kCheck("check");
const QLatin1String kOpenAiService("openai");
// From the pages: {"secret": service id, "value": ...} keeps a service's secret, {"reveal": service id}
// asks for it.
const QLatin1String kSecret("secret");
const QLatin1String kValue("value");
const QLatin1String kReveal("reveal");
// A page's answer to the question about a token a key brought.
const QLatin1String kKeyToken("key_token");
const QLatin1String kFreePromptAction("io.quillvane.plugin.bringup");
const QLatin1String kPromptAction("io.quillvane.plugin.prompt");
const QLatin1String kInMultiAction("isInMultiAction");
const QLatin1String kTicks("ticks");

// Leading and trailing white space is never part of a token: a token pasted with a line
// feed would otherwise fail every request.
QString tokenFrom(const QJsonObject &object, QLatin1String key)
{
    return object.value(key).toString().trimmed();
}

} // namespace

QuillvanePlugin::QuillvanePlugin(PluginUi &ui, QNetworkAccessManager &network, SecretStore &secrets, QObject *parent)
    : QuillvanePlugin(ui, network, &secrets, parent)
{
}

QuillvanePlugin::QuillvanePlugin(PluginUi &ui, QNetworkAccessManager &network, QObject *parent)
    : QuillvanePlugin(ui, network, nullptr, parent)
{
}

QuillvanePlugin::QuillvanePlugin(PluginUi &ui, QNetworkAccessManager &network, SecretStore *secrets, QObject *parent)
    : QObject(parent)
    , m_ui(ui)
    , m_serviceSecrets(m_settings, secrets)
    , m_services(m_registry, m_settings, m_serviceSecrets)
    , m_pages(m_settings, m_serviceSecrets, network)
    , m_keyTokens(m_settings, m_serviceSecrets, m_pages)
    , m_keys([this](const QString &context) { return button(context); }, this)
    // Another key tapped right after a capture is captured before any window takes the focus.
    , m_clipboard([this] { return m_ui.focusedWindowSelection(); }, kCaptureSettleMs)
    , m_run(ui, m_keys.feedback(), network, forRuns(), PromptRun::Clipboard::of(m_clipboard), PromptRun::Focus())
{
    connectKeys();
    connectSettings();
    connect(&m_clipboard, &ClipboardTurns::settled, this, [this] { m_ui.bringForward(); });
    connect(&m_clipboard, &ClipboardTurns::logMessage, this,
        [this](const QString &message) { emit sendLogMessage(message); });
    connect(&m_run, &PromptRun::logMessage, this, [this](const QString &message) { emit sendLogMessage(message); });
}

// The host's commands take non-const references: each goes out with copies.
void QuillvanePlugin::connectKeys()
{
    connect(&m_keys, &KeyDisplay::imageChanged, this,
        [this](QString context, QString image) { emit setImage(image, context, kESDSDKTarget_HardwareAndSoftware); });
    connect(&m_keys, &KeyDisplay::okShown, this, [this](QString context) { emit showOk(context); });
    connect(&m_keys, &KeyDisplay::alertShown, this, [this](QString context) { emit showAlert(context); });
    connect(&m_keys, &KeyDisplay::feedbackChanged, this,
        [this](QString context, QJsonObject feedback) { emit setFeedback(feedback, context); });
    connect(&m_keys, &KeyDisplay::triggersDescribed, this,
        [this](QString context, QJsonObject descriptions) { emit setTriggerDescription(descriptions, context); });
}

// What a key's run reads of the plugin: the settings, the keychain's answer, the host's presence.
PromptRun::Plugin QuillvanePlugin::forRuns()
{
    return {[this](const QString &context) { return m_services.settingsProvider(context); },
        [this](const std::function<void(bool read)> &run) { m_serviceSecrets.keychain().whenRead(run); },
        [this] { return m_settings.text(kWithoutCopy) != kSendClipboard; }, [this] { return m_hostGone; }};
}

void QuillvanePlugin::connectSettings()
{
    connect(&m_serviceSecrets.keychain(), &PluginSecrets::keychainChanged, this, &QuillvanePlugin::keychainChanged);
    connect(&m_settings, &GlobalSettingsStore::written, this, &QuillvanePlugin::globalSettingsWritten);
    connect(&m_pages, &SettingsPages::messageReady, this, [this](QString context, QString action, QJsonObject message) {
        emit sendToPropertyInspector(action, context, message);
    });
    connect(&m_keyTokens, &KeyTokenQuestion::keyCleaned, this,
        [this](QString context, QJsonObject settings) { emit setSettings(settings, context); });
}

QuillvanePlugin::~QuillvanePlugin() = default;

// Also the road of a termination signal, which may come before or after the host has gone: the
// plugin ends once.
void QuillvanePlugin::streamDeckDisconnected()
{
    if (m_hostGone)
        return;
    qInfo() << "Disconnected from Stream Deck, shutting down plugin";
    m_hostGone = true;
    // A capture under way has sent its copy chord: the copy would land after this process has
    // gone, in place of the user's content. The capture puts that back first, then leaves.
    m_clipboard.close([this] { leave(); });
}

void QuillvanePlugin::hostClosed()
{
    m_hostClosed = true;
    streamDeckDisconnected();
}

// Leaves every event loop once no late copy can land, so that main returns and the application
// object is destroyed: Qt then hands the clipboard this process may own (the user's content, put
// back by a capture) to the system or a clipboard manager instead of dropping it. exit() rather
// than quit(), which a window could refuse. The secrets on their way into the keychain go first.
void QuillvanePlugin::leave()
{
    m_serviceSecrets.end([this] { return m_hostClosed; },
        [this] { m_clipboard.afterLateCopies(this, [] { QCoreApplication::exit(0); }); });
}

// A human press lasts about a tenth of a second before the release: time enough to open the
// connection (and its TLS handshake) the request after the release will need, and to build the
// window it will open.
void QuillvanePlugin::keyDown(QString &context, QString &action, QJsonObject &payload)
{
    qDebug() << Q_FUNC_INFO << context << action << payload.toVariantMap();
    if (hasButton(context) && (action == kFreePromptAction || action == kPromptAction)) {
        ButtonRecord record = button(context);
        record.action = action;
        m_run.prepareRelease(context, record);
    }
}

void QuillvanePlugin::keyUp(QString &context, QString &action, QJsonObject &payload)
{
    qDebug() << Q_FUNC_INFO << context << action << payload.toVariantMap();
    emit sendLogMessage(QStringLiteral("%1 %2").arg(context, action));

    // A step of a multi-action carries its settings: the host need not have shown it as a key.
    const bool inMultiAction = payload.value(kInMultiAction).toBool();
    if (!hasButton(context) && !(inMultiAction && payload.contains(kSettings))) {
        qInfo() << "Received keyUp for button that doesn't exist? (context:" << context << ", action:" << action << ")";
        return;
    }
    if (action == kFreePromptAction || action == kPromptAction)
        qInfo() << "Key released:" << action;

    // A step of a multi-action shows nothing on the key that runs it: each run sends anew.
    if (!inMultiAction && (action == kFreePromptAction || action == kPromptAction) && m_run.stopKey(context))
        return;
    if (m_services.usesRemovedService(context))
        emit sendLogMessage(QStringLiteral("The key's service was removed: it uses the default service"));

    if (action == kFreePromptAction) {
        m_run.openFreePrompt(context, action);
        return;
    }
    if (action != kPromptAction)
        return;

    ButtonRecord record = button(context);
    record.action = action;
    if (inMultiAction)
        record = m_registry.forStep(context, action, payload.value(kSettings).toObject());
    m_run.runPrompt(context, record, inMultiAction);
}

void QuillvanePlugin::dialRotate(QString &context, QString &action, QJsonObject &payload)
{
    qDebug() << Q_FUNC_INFO << context << action << payload.toVariantMap();
    if (hasButton(context) && button(context).dial)
        m_keys.turn(context, payload.value(kTicks).toInt());
}

// As a key's press: the connection and the window are made ready for the release.
void QuillvanePlugin::dialDown(QString &context, QString &action, QJsonObject &payload)
{
    qDebug() << Q_FUNC_INFO << context << action << payload.toVariantMap();
    if (hasButton(context) && action == kPromptAction)
        m_run.prepareRelease(context, m_keys.asTurned(context));
}

void QuillvanePlugin::dialUp(QString &context, QString &action, QJsonObject &payload)
{
    qDebug() << Q_FUNC_INFO << context << action << payload.toVariantMap();
    if (!hasButton(context) || action != kPromptAction)
        return;
    // A preset turned to is sent as that preset.
    const ButtonRecord record = m_keys.asTurned(context);
    emit sendLogMessage(QStringLiteral("Dial %1 pressed").arg(context));
    if (!m_run.stopKey(context))
        m_run.runPrompt(context, record, false);
}

void QuillvanePlugin::touchTap(QString &context, QString &action, QJsonObject &payload)
{
    qDebug() << Q_FUNC_INFO << context << action << payload.toVariantMap();
    if (hasButton(context) && action == kPromptAction)
        m_run.openFreePrompt(context, action);
}

void QuillvanePlugin::willAppear(QString &context, QString &action, QJsonObject &payload)
{
    m_registry.add(context, action, payload);
    m_keys.appeared(context);
    noteKeyToken(context, payload.value(kSettings).toObject());

    qDebug() << Q_FUNC_INFO << context << action << payload.toVariantMap();
}

void QuillvanePlugin::willDisappear(QString &context, QString &action, QJsonObject &payload)
{
    qDebug() << Q_FUNC_INFO << context << action << payload.toVariantMap();
    if (!hasButton(context))
        return;
    m_registry.remove(context, action);
    m_keys.disappeared(context);
}

void QuillvanePlugin::didReceiveGlobalSettings(QJsonObject &payload)
{
    qDebug() << Q_FUNC_INFO << payload.toVariantMap();
    if (!payload.contains(kSettings))
        return;
    m_serviceSecrets.received(payload.value(kSettings).toObject());
    readSecrets();
    m_serviceSecrets.placeGiven();
    m_keyTokens.settle();
    m_serviceSecrets.settle();
}

void QuillvanePlugin::propertyInspectorDidAppear(QString &context, QString &action, QJsonObject &)
{
    m_pages.opened(context, action);
    readSecrets();
    m_pages.greet(context, action, m_keyTokens.forNewPage());
}

void QuillvanePlugin::propertyInspectorDidDisappear(QString &context, QString &, QJsonObject &)
{
    m_pages.closed(context);
}

void QuillvanePlugin::didReceiveSettings(QString &context, QString &action, QJsonObject &payload)
{
    if (!hasButton(context)) {
        qInfo() << "Received didReceiveSettings for button that doesn't exist? (context:" << context
                << ", action:" << action << ")";
        return;
    }
    if (!payload.contains(kSettings)) {
        qInfo() << "No settings in didReceiveSettings message?";
        return;
    }

    const QJsonObject settings = payload.value(kSettings).toObject();
    m_registry.update(context, action, settings);

    m_keys.settingsChanged(context);
    noteKeyToken(context, settings);
}

// A key's token waits for the user's word; whether it is the user's own is known once the
// keychain has read the entry it would go to.
void QuillvanePlugin::noteKeyToken(const QString &context, const QJsonObject &settings)
{
    m_keyTokens.note(context, settings);
    readSecrets();
    m_keyTokens.settle();
}

void QuillvanePlugin::readSecrets()
{
    m_serviceSecrets.read(m_pages.anyOpen(), m_keyTokens.serviceAsked());
}

void QuillvanePlugin::keychainChanged()
{
    m_pages.tellSecretStore();
    m_keyTokens.settle();
    m_serviceSecrets.settle();
}

void QuillvanePlugin::globalSettingsWritten(const QJsonObject &settings)
{
    // A copy: receivers get a non-const reference.
    QJsonObject whole = settings;
    emit setGlobalSettings(whole, m_pluginUUID);
    m_pages.settingsWritten();
}

void QuillvanePlugin::sendToPlugin(QString &context, QString &action, QJsonObject &payload)
{
    // The payload may carry a secret: its keys only.
    qDebug() << Q_FUNC_INFO << context << action << payload.keys();
    if (payload.value(kCheck).toString() == kOpenAiService)
        m_pages.check(context, action, payload);
    if (payload.value(kSecret).isString() && payload.value(kValue).isString())
        m_serviceSecrets.given(payload.value(kSecret).toString(), tokenFrom(payload, kValue));
    if (payload.value(kReveal).isString())
        m_pages.reveal(context, action, payload.value(kReveal).toString());
    if (payload.value(kKeyToken).isObject())
        m_keyTokens.answer(context, action, payload.value(kKeyToken).toObject());
}

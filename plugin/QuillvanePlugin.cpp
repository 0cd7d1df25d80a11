// SPDX-License-Identifier: MIT
#include "plugin/QuillvanePlugin.h"

#include "plugin/QuillvaneUtils.h"

#include "api/OpenAiModelsCheck.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QVariantMap>

#include <utility>

namespace {

const QLatin1String kSettings("settings");
const QLatin1String kPrompt("prompt");
const QLatin1String kButtonToken("api_token");
const QLatin1String kGlobalToken("quillvane_api_token");
const QLatin1String kModel("model");
const QLatin1String kService("service");
const QLatin1String kOpenAiService("openai");
const QLatin1String kOpenAiBaseUrl("openai_base_url");
const QLatin1String kOpenAiModel("openai_model");
const QLatin1String kOpenAiKey("openai_api_key");
const QLatin1String kCheck("check");
const QLatin1String kCheckResult("openai_check");
const QLatin1String kFreePromptAction("io.quillvane.plugin.bringup");
const QLatin1String kPromptAction("io.quillvane.plugin.prompt");

// Leading and trailing white space is never part of a token: a token pasted with a line
// feed would otherwise fail every request.
QString tokenFrom(const QJsonObject &object, QLatin1String key)
{
    return object.value(key).toString().trimmed();
}

} // namespace

QuillvanePlugin::QuillvanePlugin(PluginUi &ui, QObject *parent)
    : QObject(parent)
    , m_ui(ui)
    // A key tapped again within the copy's own time is captured before any window opens.
    , m_captures(QuillvaneUtils::copySelectedText, QuillvaneUtils::kCopyWaitMs)
{
}

// Checks still running go before the manager their requests run through.
QuillvanePlugin::~QuillvanePlugin()
{
    qDeleteAll(findChildren<OpenAiModelsCheck *>(Qt::FindDirectChildrenOnly));
}

void QuillvanePlugin::streamDeckDisconnected()
{
    qInfo() << "Disconnected from Stream Deck, shutting down plugin";
    m_hostGone = true;
    // Leaves every event loop, a capture's wait included, so that main returns and the application
    // object is destroyed: Qt then hands the clipboard this process may own (the user's content,
    // put back by a capture) to the system or a clipboard manager instead of dropping it. exit()
    // rather than quit(), which a window could refuse.
    QCoreApplication::exit(0);
}

void QuillvanePlugin::keyUp(QString &context, QString &action, QJsonObject &payload)
{
    qDebug() << Q_FUNC_INFO << context << action << payload.toVariantMap();
    emit sendLogMessage(QStringLiteral("%1 %2").arg(context, action));

    if (!hasButton(context)) {
        qInfo() << "Received keyUp for button that doesn't exist? (context:" << context << ", action:" << action << ")";
        return;
    }

    if (action == kFreePromptAction) {
        emit sendLogMessage(QStringLiteral("Opening Quillvane free prompt window"));
        m_ui.openFreePrompt(settingsProvider(context));
        return;
    }

    if (action != kPromptAction)
        return;

    const QString prompt = button(context).prompt;
    if (prompt.isEmpty()) {
        m_ui.showMessage(tr("No prompt configured, please add one in the Stream Deck settings."));
        return;
    }

    emit sendLogMessage(QStringLiteral("Opening Quillvane custom prompt window"));
    // The capture waits for the copy, which must not hold back the host's next events, so it
    // runs once this handler has returned. The window opens only after it (and after the captures
    // of keys tapped right after this one): the new window takes the focus, and the copy chord
    // must reach the application the user was working in.
    m_captures.enqueue([this, prompt, context](const QString &captured) {
        if (m_hostGone)
            return;
        emit sendLogMessage(QStringLiteral("Captured selected text: %1 characters").arg(captured.size()));
        m_ui.openPrompt(QString(captured).insert(0, QStringLiteral("%1\n\n").arg(prompt)), settingsProvider(context));
    });
}

PluginUi::SettingsProvider QuillvanePlugin::settingsProvider(const QString &context) const
{
    return [this, context] { return serviceSettings(context); };
}

ServiceSettings QuillvanePlugin::serviceSettings(const QString &context) const
{
    ServiceSettings settings;
    settings.service = m_globalSettings.value(kService).toString() == kOpenAiService
        ? ServiceSettings::Service::OpenAi
        : ServiceSettings::Service::Quillvane;
    settings.quillvaneToken = m_apiToken;
    settings.openAiBaseUrl = tokenFrom(m_globalSettings, kOpenAiBaseUrl);
    const QString keyModel = button(context).model;
    settings.openAiModel = keyModel.isEmpty() ? tokenFrom(m_globalSettings, kOpenAiModel) : keyModel;
    settings.openAiApiKey = tokenFrom(m_globalSettings, kOpenAiKey);
    return settings;
}

void QuillvanePlugin::willAppear(QString &context, QString &action, QJsonObject &payload)
{
    qInfo() << "Adding button to cache, action" << action << ", context:" << context;

    ButtonRecord record{action, QString(), QString()};
    if (payload.contains(kSettings)) {
        const QJsonObject settings = payload.value(kSettings).toObject();
        record.model = tokenFrom(settings, kModel);
        if (settings.contains(kPrompt)) {
            record.prompt = settings.value(kPrompt).toString();
            qInfo() << QStringLiteral("Adding prompt for new button context %1, action %2 to: %3")
                           .arg(context, action, record.prompt);
        }
    }
    m_buttonCache.insert(context, record);
    takeTokenFromKey(context, payload.value(kSettings).toObject(), SharedToken::FillIfEmpty);

    qDebug() << Q_FUNC_INFO << context << action << payload.toVariantMap();
}

void QuillvanePlugin::willDisappear(QString &context, QString &action, QJsonObject &payload)
{
    qDebug() << Q_FUNC_INFO << context << action << payload.toVariantMap();
    if (!hasButton(context))
        return;
    qInfo() << "Removing button from cache, action" << action << ", context:" << context;
    m_buttonCache.remove(context);
}

void QuillvanePlugin::didReceiveGlobalSettings(QJsonObject &payload)
{
    qDebug() << Q_FUNC_INFO << payload.toVariantMap();
    if (!payload.contains(kSettings))
        return;
    m_globalSettings = payload.value(kSettings).toObject();
    m_globalSettingsReceived = true;
    if (m_globalSettings.contains(kGlobalToken)) {
        qInfo() << "Found Quillvane API Token in global settings";
        m_apiToken = tokenFrom(m_globalSettings, kGlobalToken);
    }
    applyTokenMoves();
}

void QuillvanePlugin::propertyInspectorDidAppear(QString &context, QString &action, QJsonObject &)
{
    QJsonObject message{{kGlobalToken, m_apiToken}};
    emit sendToPropertyInspector(action, context, message);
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
    // Settings come whole: a key without "model" has gone back to the shared one.
    m_buttonCache[context].model = tokenFrom(settings, kModel);
    if (settings.contains(kPrompt)) {
        ButtonRecord &record = m_buttonCache[context];
        record.prompt = settings.value(kPrompt).toString();
        qInfo()
            << QStringLiteral("Changing prompt for context %1, action %2 to: %3").arg(context, action, record.prompt);
    }

    takeTokenFromKey(context, settings, SharedToken::Replace);
}

// Settings a page has just written are what the user did last, so their token replaces the
// shared one; a key merely appearing (an old or an imported profile) must not replace a token
// the user entered since, so its token only fills an empty one.
void QuillvanePlugin::takeTokenFromKey(const QString &context, const QJsonObject &settings, SharedToken policy)
{
    // Settings that arrive later are newer than those of a move still waiting: never write
    // those back over them.
    for (TokenMove &waiting : m_tokenMoves) {
        if (waiting.context == context)
            waiting.cleanKey = false;
    }
    if (!settings.contains(kButtonToken))
        return;
    QJsonObject rest = settings;
    rest.remove(kButtonToken);
    m_tokenMoves.append({context, tokenFrom(settings, kButtonToken), rest, true, policy});
    if (m_globalSettingsReceived)
        applyTokenMoves();
}

// The token goes to the global settings before it leaves the key, so that it is stored in one
// place or the other at every moment.
void QuillvanePlugin::applyTokenMoves()
{
    const QList<TokenMove> moves = std::exchange(m_tokenMoves, {});
    for (TokenMove move : moves) {
        const bool takeToken = move.policy == SharedToken::Replace
            || (tokenFrom(m_globalSettings, kGlobalToken).isEmpty() && !move.token.isEmpty());
        if (takeToken) {
            m_apiToken = move.token;
            qInfo() << "Updating Quillvane API Token";
            writeGlobalSetting(kGlobalToken, m_apiToken);
        }
        if (move.cleanKey) {
            qInfo() << "Removing the API token from the settings of context" << move.context;
            emit setSettings(move.keySettingsWithoutToken, move.context);
        }
    }
}

void QuillvanePlugin::writeGlobalSetting(QLatin1String key, const QJsonValue &value)
{
    m_globalSettings.insert(key, value);
    // A copy: receivers get a non-const reference.
    QJsonObject whole = m_globalSettings;
    emit setGlobalSettings(whole, m_pluginUUID);
}

void QuillvanePlugin::sendToPlugin(QString &context, QString &action, QJsonObject &payload)
{
    // The payload may carry the API key: debug level only, like every trace of settings.
    qDebug() << Q_FUNC_INFO << context << action << payload.toVariantMap();
    if (payload.value(kCheck).toString() == kOpenAiService)
        checkService(context, action, payload);
}

// The page sends the address and key it shows, which may not have reached the global
// settings yet; what it leaves out comes from them.
void QuillvanePlugin::checkService(const QString &context, const QString &action, const QJsonObject &request)
{
    qInfo() << "Checking the connection to the OpenAI-compatible service";
    const auto field
        = [&](QLatin1String key) { return tokenFrom(request.contains(key) ? request : m_globalSettings, key); };
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    auto *check = new OpenAiModelsCheck(*m_network, this);
    connect(check, &OpenAiModelsCheck::finished, this, [this, check, context, action](int models, QString error) {
        check->deleteLater();
        QJsonObject outcome;
        if (error.isEmpty()) {
            qInfo() << "Connection check: the service lists" << models << "models";
            outcome.insert(QLatin1String("models"), models);
        } else {
            // The text may quote the address, and an address may hold a password.
            qInfo() << "Connection check failed";
            outcome.insert(QLatin1String("error"), error);
        }
        QJsonObject message{{kCheckResult, outcome}};
        QString pageAction = action;
        QString pageContext = context;
        emit sendToPropertyInspector(pageAction, pageContext, message);
    });
    check->start(field(kOpenAiBaseUrl), field(kOpenAiKey));
}

// SPDX-License-Identifier: MIT
#include "plugin/QuillvanePlugin.h"

#include "plugin/CopyChord.h"
#include "plugin/FocusedWindow.h"
#include "plugin/NoKeychain.h"
#include "plugin/QuillvaneUtils.h"

#include "api/OpenAiModelsCheck.h"
#include "api/ServiceRequest.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QVariantMap>

#include <memory>
#include <utility>

namespace {

// How long after a capture no further key must ask for one before a window may take the focus.
constexpr int kCaptureSettleMs = 100;
// How long a key pressed before the keychain has answered waits for it: long enough for the
// user to unlock a locked keychain.
constexpr int kSecretWaitMs = 20000;
// How long the end waits for a secret still on its way into the keychain.
constexpr int kSecretsAtEndMs = 5000;

const QLatin1String kSettings("settings");
const QLatin1String kPrompt("prompt");
const QLatin1String kButtonToken("api_token");
const QLatin1String kGlobalToken("quillvane_api_token");
const QLatin1String kModel("model");
const QLatin1String kAfterAnswer("after_answer");
const QLatin1String kReplaceSelection("replace");
// Where no copy chord can be sent: "show" the clipboard's text in a window, unsent (also when
// missing), or "send" it as the selection, for users who copy before pressing the key.
const QLatin1String kWithoutCopy("without_copy");
const QLatin1String kSendClipboard("send");
const QLatin1String kService("service");
const QLatin1String kOpenAiService("openai");
const QLatin1String kOpenAiBaseUrl("openai_base_url");
const QLatin1String kOpenAiModel("openai_model");
const QLatin1String kOpenAiKey("openai_api_key");
const QLatin1String kCheck("check");
const QLatin1String kCheckResult("openai_check");
const QLatin1String kGlobalSettingsChanged("global_settings_changed");
// The secrets' entries in the keychain: the Quillvane token's, the OpenAI-compatible service's key.
const QLatin1String kTokenEntry("token");
const QLatin1String kOpenAiEntry("openai");
// In the global settings, the entries the keychain holds ({"token": true}): the pages show them
// as saved without ever receiving them.
const QLatin1String kKeychainMarks("keychain");
// To the pages: where the secrets are kept ({"keychain": "reading" | "usable" | "unusable",
// "reason": ...}), and a secret asked for with Show.
const QLatin1String kSecretStore("secret_store");
const QLatin1String kRevealed("revealed");
// From the pages: {"secret": entry, "value": ...} keeps a secret, {"reveal": entry} asks for it.
const QLatin1String kSecret("secret");
const QLatin1String kValue("value");
const QLatin1String kReveal("reveal");
const QLatin1String kFreePromptAction("io.quillvane.plugin.bringup");
const QLatin1String kPromptAction("io.quillvane.plugin.prompt");

// Leading and trailing white space is never part of a token: a token pasted with a line
// feed would otherwise fail every request.
QString tokenFrom(const QJsonObject &object, QLatin1String key)
{
    return object.value(key).toString().trimmed();
}

const QStringList &secretEntries()
{
    static const QStringList entries{kTokenEntry, kOpenAiEntry};
    return entries;
}

// Where each secret is kept in the global settings where there is no keychain.
QLatin1String settingsKeyOf(const QString &entry)
{
    return entry == kOpenAiEntry ? kOpenAiKey : kGlobalToken;
}

// For the log: which secret, never what.
const char *nameOf(const QString &entry)
{
    return entry == kOpenAiEntry ? "API key of the OpenAI-compatible service" : "Quillvane API token";
}

// The requests of one window, each shown on the key from its start to its end.
struct WindowTickets
{
    // The press that opened the window already shows the first request.
    KeyFeedback::Ticket press = 0;
    KeyFeedback::Ticket running = 0;
};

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
    , m_ownStore(secrets ? nullptr : std::make_unique<NoKeychain>(QString()))
    , m_secrets(secrets ? *secrets : *m_ownStore, secretEntries(), kSecretWaitMs)
    , m_feedback(this)
    // A key tapped again right after a capture is captured before any window takes the focus.
    , m_captures([this] { return captureSelection(); }, kCaptureSettleMs)
    , m_network(network)
{
    connectFeedback();
    connect(&m_captures, &CaptureQueue::settled, this, [this] { m_ui.bringForward(); });
    connect(&m_secrets, &PluginSecrets::keychainChanged, this, &QuillvanePlugin::keychainChanged);
    if (secrets)
        m_secrets.readAll();
    else
        m_secrets.doWithout(tr("no system keychain was given"));
}

// The host's commands take non-const references: each goes out with copies.
void QuillvanePlugin::connectFeedback()
{
    connect(&m_feedback, &KeyFeedback::imageChanged, this, [this](const QString &context, const QString &image) {
        QString key = context;
        QString picture = image;
        emit setImage(picture, key, kESDSDKTarget_HardwareAndSoftware);
    });
    connect(&m_feedback, &KeyFeedback::okShown, this, [this](const QString &context) {
        QString key = context;
        emit showOk(key);
    });
    connect(&m_feedback, &KeyFeedback::alertShown, this, [this](const QString &context) {
        QString key = context;
        emit showAlert(key);
    });
}

// Checks still running go before the manager their requests run through.
QuillvanePlugin::~QuillvanePlugin()
{
    qDeleteAll(findChildren<OpenAiModelsCheck *>(Qt::FindDirectChildrenOnly));
}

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
    if (!m_capturing)
        leave();
}

// Leaves every event loop once no late copy can land, so that main returns and the application
// object is destroyed: Qt then hands the clipboard this process may own (the user's content, put
// back by a capture) to the system or a clipboard manager instead of dropping it. exit() rather
// than quit(), which a window could refuse.
// A secret on its way into the keychain gets there first: the page that gave it has kept no copy.
void QuillvanePlugin::leave()
{
    m_secrets.whenIdle(
        kSecretsAtEndMs, [this] { QuillvaneUtils::afterLateCopies(this, [] { QCoreApplication::exit(0); }); });
}

// A human press lasts about a tenth of a second before the release: time enough to open the
// connection (and its TLS handshake) the request after the release will need, and to build the
// window it will open.
void QuillvanePlugin::keyDown(QString &context, QString &action, QJsonObject &payload)
{
    qDebug() << Q_FUNC_INFO << context << action << payload.toVariantMap();
    if (!hasButton(context) || (action != kFreePromptAction && action != kPromptAction))
        return;
    ServiceRequest::warmUp(m_network, ServiceRequest::endpoint(serviceSettings(context)));
    m_ui.prepareWindow();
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
        // The key stays as it is while the window waits for the user to type; each prompt sent
        // from the window shows on the key until its answer.
        m_ui.openFreePrompt(settingsProvider(context), requestObserver(context, action));
        // A capture still under way needs the focus where it is; the queue hands it over when done.
        if (!m_captures.isBusy())
            m_ui.bringForward();
        return;
    }

    if (action != kPromptAction)
        return;

    const ButtonRecord record = button(context);
    if (record.prompt.isEmpty()) {
        m_ui.showMessage(tr("No prompt configured, please add one in the Stream Deck settings."));
        m_feedback.alert(context);
        return;
    }

    const bool replace = record.replaceSelection;
    emit sendLogMessage(replace ? QStringLiteral("Sending the selection to replace it with the answer")
                                : QStringLiteral("Opening Quillvane custom prompt window"));
    // Busy from the press on: the capture and the request both take their time.
    const KeyFeedback::Ticket ticket = m_feedback.begin(context, action);
    // The window the copy chord is about to reach, where the answer is to be pasted.
    const std::uint64_t focus = replace ? FocusedWindow::current() : 0;
    // The capture waits for the copy, which must not hold back the host's next events, so it
    // runs once this handler has returned. Its window opens, and its request goes out, as soon as
    // it is made; the window takes the focus only once no further capture follows (settled): the
    // copy chord of a key tapped again must reach the application the user was working in.
    m_captures.enqueue([this, prompt = record.prompt, context, replace, ticket, focus](const SelectedText &captured) {
        if (m_hostGone)
            return;
        // A key pressed before the keychain has answered sends nothing without its secret.
        QPointer<QuillvanePlugin> guard(this);
        m_secrets.whenRead([guard, prompt, context, replace, ticket, focus, captured](bool read) {
            if (!guard || guard->m_hostGone)
                return;
            if (read)
                guard->answerCapture(prompt, context, replace, ticket, focus, captured);
            else
                guard->secretsNotRead(ticket);
        });
    });
}

void QuillvanePlugin::answerCapture(const QString &prompt, const QString &context, bool replace,
    KeyFeedback::Ticket ticket, std::uint64_t focus, const SelectedText &captured)
{
    emit sendLogMessage(QStringLiteral("Captured selected text: %1 characters").arg(captured.text.size()));
    const QString text = QString(captured.text).insert(0, QStringLiteral("%1\n\n").arg(prompt));
    // The answer view of a window of ours is read-only: nothing to paste over there.
    if (replace && captured.origin != SelectedText::Origin::OwnWindow) {
        sendToReplace(context, text, captured, requestObserver(context, kPromptAction, ticket), ticket, focus);
    } else if (captured.nothingSelected()) {
        // Nothing goes out: the window waits for the text, and the key for what it sends then.
        m_feedback.end(ticket, RequestOutcome::Abandoned);
        m_ui.openPromptWithoutSelection(text, settingsProvider(context), requestObserver(context, kPromptAction));
    } else if (needsCheck(captured)) {
        m_feedback.end(ticket, RequestOutcome::Abandoned);
        m_ui.openPromptToCheck(text, settingsProvider(context), requestObserver(context, kPromptAction));
    } else {
        m_ui.openPrompt(text, settingsProvider(context), requestObserver(context, kPromptAction, ticket));
    }
}

void QuillvanePlugin::secretsNotRead(KeyFeedback::Ticket ticket)
{
    emit sendLogMessage(QStringLiteral("The system keychain has not answered: nothing was sent"));
    m_feedback.end(ticket, RequestOutcome::Failed);
    m_ui.showMessage(tr("The system keychain has not given Quillvane its API token yet, so nothing was sent. "
                        "Unlock the keychain, then press the key again."));
}

// Nothing selected, nothing to replace: nothing is sent, and the key says so.
void QuillvanePlugin::sendToReplace(const QString &context, const QString &text, const SelectedText &captured,
    const PluginUi::RequestObserver &requests, KeyFeedback::Ticket ticket, std::uint64_t focus)
{
    if (needsCheck(captured)) {
        emit sendLogMessage(QStringLiteral("Cannot copy the selection here: the clipboard's text opens in the window"));
        m_feedback.end(ticket, RequestOutcome::Failed);
        m_ui.openPromptToCheck(text, settingsProvider(context), requestObserver(context, kPromptAction));
        return;
    }
    if (captured.nothingSelected() || captured.text.isEmpty()) {
        emit sendLogMessage(QStringLiteral("Nothing selected: nothing to replace"));
        m_feedback.end(ticket, RequestOutcome::Failed);
        return;
    }
    // The key shows where the answer went: the check mark once pasted, the alert when it opens in
    // the window instead. So the end of the request that brought it waits for the paste.
    auto placing = std::make_shared<bool>(false);
    PluginUi::RequestObserver observer = requests;
    observer.finished = [finished = requests.finished, placing](RequestOutcome outcome) {
        if (finished && (outcome != RequestOutcome::Answered || !std::exchange(*placing, false)))
            finished(outcome);
    };
    QPointer<QuillvanePlugin> guard(this);
    const auto answered = [guard, focus, finished = requests.finished, placing](
                              const QString &answer, const PluginUi::AnswerPlaced &placed) {
        *placing = true;
        const PluginUi::AnswerPlaced shown = [placed, finished](bool done) {
            if (finished)
                finished(done ? RequestOutcome::Answered : RequestOutcome::Failed);
            placed(done);
        };
        if (!guard) {
            shown(false);
            return;
        }
        guard->m_pastes.append({answer, focus, shown});
        guard->runPastes();
    };
    m_ui.sendWithoutWindow(text, settingsProvider(context), answered, observer);
}

PluginUi::RequestObserver QuillvanePlugin::requestObserver(
    const QString &context, const QString &action, KeyFeedback::Ticket pressTicket)
{
    auto tickets = std::make_shared<WindowTickets>();
    tickets->press = pressTicket;
    QPointer<QuillvanePlugin> guard(this);
    PluginUi::RequestObserver observer;
    observer.started = [guard, tickets, context, action] {
        if (guard)
            tickets->running
                = tickets->press ? std::exchange(tickets->press, 0) : guard->m_feedback.begin(context, action);
    };
    observer.finished = [guard, tickets](RequestOutcome outcome) {
        if (guard)
            guard->m_feedback.end(std::exchange(tickets->running, 0), outcome);
    };
    return observer;
}

// A paste still under way goes first: the application may not have taken its text yet.
SelectedText QuillvanePlugin::captureSelection()
{
    if (m_pasting) {
        QEventLoop loop;
        m_waitForPaste = &loop;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        m_waitForPaste = nullptr;
    }
    // No chord goes out once the plugin is on its way out.
    if (m_hostGone)
        return {QString(), SelectedText::Origin::NothingCopied};
    m_capturing = true;
    const SelectedText captured = selectionNow();
    m_capturing = false;
    if (m_hostGone) {
        leave();
        return captured;
    }
    if (captured.origin == SelectedText::Origin::Clipboard)
        logCannotCopy();
    if (!m_pastes.isEmpty())
        QMetaObject::invokeMethod(this, &QuillvanePlugin::runPastes, Qt::QueuedConnection);
    return captured;
}

// A window of ours answers for itself, with no chord and the clipboard left alone: a chord would
// reach that window, and Qt would hold it back as this process's input until the wait is over,
// then copy over the user's clipboard. Where no chord can be sent, a window of ours with nothing
// selected leaves the text to the clipboard, as any other window does there.
SelectedText QuillvanePlugin::selectionNow()
{
    const std::optional<QString> own = m_ui.focusedWindowSelection();
    if (own && (!own->isEmpty() || CopyChord::isAvailable()))
        return {*own, SelectedText::Origin::OwnWindow};
    return QuillvaneUtils::copySelectedText();
}

// Once a run: every prompt key meets the same system.
void QuillvanePlugin::logCannotCopy()
{
    if (std::exchange(m_cannotCopyLogged, true))
        return;
    const char *reason = CopyChord::unavailableReason();
    qInfo("Quillvane cannot copy the selection on this system (%s): prompt keys take the clipboard's text",
        *reason ? reason : "the keys could not be sent");
}

// The clipboard's text where no chord can be sent may be anything copied at any time (a password
// an hour ago): it goes out only after the user has seen it, unless the user chose otherwise.
bool QuillvanePlugin::needsCheck(const SelectedText &captured) const
{
    return captured.origin == SelectedText::Origin::Clipboard
        && m_globalSettings.value(kWithoutCopy).toString() != kSendClipboard;
}

// The answer goes where the selection was only if the user is still there: in another window
// it would land in the wrong place, so it opens in the prompt window instead.
void QuillvanePlugin::runPastes()
{
    while (!m_pasting && !m_capturing && !m_waitForPaste && !m_hostGone && !m_pastes.isEmpty()) {
        const Paste paste = m_pastes.takeFirst();
        if (FocusedWindow::current() != paste.focus) {
            emit sendLogMessage(
                QStringLiteral("The focus moved since the key was pressed: the answer opens in the window"));
            paste.placed(false);
            continue;
        }
        m_pasting = true;
        QPointer<QuillvanePlugin> guard(this);
        QuillvaneUtils::pasteText(
            paste.answer, paste.focus, [guard, placed = paste.placed](QuillvaneUtils::PasteOutcome outcome) {
                if (guard)
                    guard->pasteFinished(outcome);
                placed(outcome == QuillvaneUtils::PasteOutcome::Pasted);
                if (guard && !guard->m_waitForPaste)
                    guard->runPastes();
            });
    }
}

void QuillvanePlugin::pasteFinished(QuillvaneUtils::PasteOutcome outcome)
{
    m_pasting = false;
    switch (outcome) {
    case QuillvaneUtils::PasteOutcome::Pasted:
        emit sendLogMessage(QStringLiteral("Replaced the selection with the answer"));
        break;
    case QuillvaneUtils::PasteOutcome::NotTaken:
        emit sendLogMessage(QStringLiteral("The application did not paste the answer: it opens in the window"));
        break;
    case QuillvaneUtils::PasteOutcome::NoChord:
        emit sendLogMessage(QStringLiteral("Keys cannot be sent here: the answer opens in the window"));
        break;
    }
    if (m_waitForPaste)
        m_waitForPaste->quit();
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
    settings.quillvaneToken = secret(kTokenEntry);
    settings.openAiBaseUrl = tokenFrom(m_globalSettings, kOpenAiBaseUrl);
    const QString keyModel = button(context).model;
    settings.openAiModel = keyModel.isEmpty() ? tokenFrom(m_globalSettings, kOpenAiModel) : keyModel;
    settings.openAiApiKey = secret(kOpenAiEntry);
    return settings;
}

void QuillvanePlugin::willAppear(QString &context, QString &action, QJsonObject &payload)
{
    qInfo() << "Adding button to cache, action" << action << ", context:" << context;

    ButtonRecord record{action, QString(), QString(), false};
    if (payload.contains(kSettings)) {
        const QJsonObject settings = payload.value(kSettings).toObject();
        readKeySettings(record, settings);
        if (settings.contains(kPrompt)) {
            record.prompt = settings.value(kPrompt).toString();
            qInfo() << QStringLiteral("Adding prompt for new button context %1, action %2 to: %3")
                           .arg(context, action, record.prompt);
        }
    }
    m_buttonCache.insert(context, record);
    m_feedback.show(context);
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
    m_feedback.hide(context);
}

// Settings come whole: a key without "model" has gone back to the shared one, a key without
// "after_answer" to the window.
void QuillvanePlugin::readKeySettings(ButtonRecord &record, const QJsonObject &settings)
{
    record.model = tokenFrom(settings, kModel);
    record.replaceSelection = settings.value(kAfterAnswer).toString() == kReplaceSelection;
}

void QuillvanePlugin::didReceiveGlobalSettings(QJsonObject &payload)
{
    qDebug() << Q_FUNC_INFO << payload.toVariantMap();
    if (!payload.contains(kSettings))
        return;
    m_globalSettings = payload.value(kSettings).toObject();
    m_globalSettingsReceived = true;
    if (m_globalSettings.contains(kGlobalToken))
        qInfo() << "Found Quillvane API Token in global settings";
    // Settings without a secret's key keep the secret they held last.
    for (const QString &entry : secretEntries()) {
        if (m_globalSettings.contains(settingsKeyOf(entry)))
            m_settingsSecrets.insert(entry, tokenFrom(m_globalSettings, settingsKeyOf(entry)));
    }
    if (!m_pendingChanges.isEmpty() || !m_pendingRemovals.isEmpty())
        writeGlobalSettings(std::exchange(m_pendingChanges, {}), std::exchange(m_pendingRemovals, {}));
    applyTokenMoves();
    migrateSecrets();
    markKeychainEntries();
}

void QuillvanePlugin::propertyInspectorDidAppear(QString &context, QString &action, QJsonObject &)
{
    m_openPages.insert(context, action);
    // Where the secrets are, never what they are: the page asks for one when the user says Show.
    QJsonObject message{{kSecretStore, secretStoreStatus()}};
    emit sendToPropertyInspector(action, context, message);
}

void QuillvanePlugin::propertyInspectorDidDisappear(QString &context, QString &, QJsonObject &)
{
    m_openPages.remove(context);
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
    readKeySettings(m_buttonCache[context], settings);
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

// The token is kept (in the keychain, or else in the global settings) before it leaves the key,
// so that it is stored in one place or the other at every moment. The keychain is read first:
// whether it holds a token decides whether a key's token fills an empty one.
void QuillvanePlugin::applyTokenMoves()
{
    if (!m_globalSettingsReceived || m_secrets.keychain() == PluginSecrets::Keychain::Reading)
        return;
    const QList<TokenMove> moves = std::exchange(m_tokenMoves, {});
    for (const TokenMove &move : moves) {
        const bool takeToken
            = move.policy == SharedToken::Replace || (secret(kTokenEntry).isEmpty() && !move.token.isEmpty());
        QPointer<QuillvanePlugin> guard(this);
        const auto cleanKey = [guard, move] {
            if (!guard || !move.cleanKey)
                return;
            qInfo() << "Removing the API token from the settings of context" << move.context;
            QString context = move.context;
            QJsonObject rest = move.keySettingsWithoutToken;
            emit guard->setSettings(rest, context);
        };
        if (takeToken) {
            qInfo() << "Updating Quillvane API Token";
            keepSecret(kTokenEntry, move.token, cleanKey);
        } else {
            cleanKey();
        }
    }
}

// What the keychain holds, else the global settings (where there is no keychain, or a secret has
// not moved yet).
QString QuillvanePlugin::secret(const QString &entry) const
{
    if (const std::optional<QString> kept = m_secrets.value(entry))
        return *kept;
    return m_settingsSecrets.value(entry);
}

// Into the keychain, read back; where that fails, into the global settings as before: a secret
// given is never dropped.
void QuillvanePlugin::keepSecret(const QString &entry, const QString &value, const std::function<void()> &done)
{
    QPointer<QuillvanePlugin> guard(this);
    m_secrets.keep(entry, value, [guard, entry, value, done](bool kept) {
        if (!guard)
            return;
        if (kept)
            guard->secretKept(entry, value);
        else
            guard->secretInSettings(entry, value);
        if (done)
            done();
    });
}

// The global settings then hold only the mark. A different secret there came later and moves
// next.
void QuillvanePlugin::secretKept(const QString &entry, const QString &value)
{
    qInfo("Kept the %s in the system keychain", nameOf(entry));
    QJsonObject marks = m_globalSettings.value(kKeychainMarks).toObject();
    marks.insert(entry, !value.isEmpty());
    const QString inSettings = tokenFrom(m_globalSettings, settingsKeyOf(entry));
    QStringList removals;
    if (inSettings.isEmpty() || inSettings == value)
        removals.append(settingsKeyOf(entry));
    writeGlobalSettings({{kKeychainMarks, marks}}, removals);
}

void QuillvanePlugin::secretInSettings(const QString &entry, const QString &value)
{
    if (m_secrets.keychain() == PluginSecrets::Keychain::Unusable && !m_secrets.unusableReason().isEmpty())
        qInfo("The %s stays in the Stream Deck settings: %s", nameOf(entry), qPrintable(m_secrets.unusableReason()));
    m_settingsSecrets.insert(entry, value);
    QJsonObject changes{{settingsKeyOf(entry), value}};
    QJsonObject marks = m_globalSettings.value(kKeychainMarks).toObject();
    if (marks.contains(entry)) {
        marks.remove(entry);
        changes.insert(kKeychainMarks, marks);
    }
    writeGlobalSettings(changes, {});
}

// Secrets that earlier versions, or a run without a keychain, left in the global settings move
// into the keychain; they leave the settings only once the keychain has given them back.
void QuillvanePlugin::migrateSecrets()
{
    if (!m_globalSettingsReceived || m_secrets.keychain() != PluginSecrets::Keychain::Usable)
        return;
    for (const QString &entry : secretEntries()) {
        const QString value = tokenFrom(m_globalSettings, settingsKeyOf(entry));
        if (value.isEmpty() || m_migrating.contains(entry))
            continue;
        m_migrating.insert(entry);
        qInfo("Moving the %s from the Stream Deck settings into the system keychain", nameOf(entry));
        QPointer<QuillvanePlugin> guard(this);
        keepSecret(entry, value, [guard, entry] {
            if (guard)
                guard->m_migrating.remove(entry);
        });
    }
}

// The marks follow what the keychain holds: a host may have lost them, the user may have
// emptied the keychain.
void QuillvanePlugin::markKeychainEntries()
{
    if (!m_globalSettingsReceived || m_secrets.keychain() != PluginSecrets::Keychain::Usable)
        return;
    QJsonObject marks = m_globalSettings.value(kKeychainMarks).toObject();
    const QJsonObject before = marks;
    for (const QString &entry : secretEntries()) {
        if (m_secrets.holds(entry))
            marks.insert(entry, true);
        else if (!m_migrating.contains(entry))
            marks.remove(entry);
    }
    if (marks != before)
        writeGlobalSettings({{kKeychainMarks, marks}}, {});
}

void QuillvanePlugin::keychainChanged()
{
    tellOpenPages({{kSecretStore, secretStoreStatus()}});
    applyTokenMoves();
    migrateSecrets();
    markKeychainEntries();
}

QJsonObject QuillvanePlugin::secretStoreStatus() const
{
    switch (m_secrets.keychain()) {
    case PluginSecrets::Keychain::Reading:
        return {{kKeychainMarks, QLatin1String("reading")}};
    case PluginSecrets::Keychain::Usable:
        return {{kKeychainMarks, QLatin1String("usable")}};
    case PluginSecrets::Keychain::Unusable:
        break;
    }
    return {{kKeychainMarks, QLatin1String("unusable")}, {QLatin1String("reason"), m_secrets.unusableReason()}};
}

// Only to a page on screen, which asked for it over its own connection.
void QuillvanePlugin::reveal(const QString &context, const QString &action, const QString &entry)
{
    QPointer<QuillvanePlugin> guard(this);
    m_secrets.whenRead([guard, context, action, entry](bool) {
        if (!guard || !guard->m_openPages.contains(context))
            return;
        QJsonObject message{{kRevealed, QJsonObject{{kSecret, entry}, {kValue, guard->secret(entry)}}}};
        QString pageAction = action;
        QString pageContext = context;
        emit guard->sendToPropertyInspector(pageAction, pageContext, message);
    });
}

void QuillvanePlugin::writeGlobalSetting(QLatin1String key, const QJsonValue &value)
{
    writeGlobalSettings({{key, value}}, {});
}

// Merged into the last object received; before one has arrived, into the first one.
void QuillvanePlugin::writeGlobalSettings(const QJsonObject &changes, const QStringList &removals)
{
    if (changes.isEmpty() && removals.isEmpty())
        return;
    if (!m_globalSettingsReceived) {
        for (auto change = changes.begin(); change != changes.end(); ++change)
            m_pendingChanges.insert(change.key(), change.value());
        m_pendingRemovals += removals;
        return;
    }
    for (auto change = changes.begin(); change != changes.end(); ++change)
        m_globalSettings.insert(change.key(), change.value());
    for (const QString &key : removals)
        m_globalSettings.remove(key);
    // A copy: receivers get a non-const reference.
    QJsonObject whole = m_globalSettings;
    emit setGlobalSettings(whole, m_pluginUUID);
    // Hosts need not tell open settings pages of the plugin's writes, and a page writes its own
    // edits into the settings it reads: told of the change, it reads them again.
    tellOpenPages({{kGlobalSettingsChanged, true}});
}

void QuillvanePlugin::tellOpenPages(const QJsonObject &message)
{
    for (auto page = m_openPages.cbegin(); page != m_openPages.cend(); ++page) {
        QString action = page.value();
        QString context = page.key();
        QJsonObject copy = message;
        emit sendToPropertyInspector(action, context, copy);
    }
}

void QuillvanePlugin::sendToPlugin(QString &context, QString &action, QJsonObject &payload)
{
    // The payload may carry a secret: its keys only.
    qDebug() << Q_FUNC_INFO << context << action << payload.keys();
    if (payload.value(kCheck).toString() == kOpenAiService)
        checkService(context, action, payload);
    const QString secretEntry = payload.value(kSecret).toString();
    if (secretEntries().contains(secretEntry) && payload.value(kValue).isString()) {
        qInfo("A settings page gave the %s", nameOf(secretEntry));
        keepSecret(secretEntry, tokenFrom(payload, kValue), {});
    }
    const QString revealEntry = payload.value(kReveal).toString();
    if (secretEntries().contains(revealEntry))
        reveal(context, action, revealEntry);
}

// The page sends the address and key it shows, which may not have reached the global
// settings yet; what it leaves out comes from them.
void QuillvanePlugin::checkService(const QString &context, const QString &action, const QJsonObject &request)
{
    qInfo() << "Checking the connection to the OpenAI-compatible service";
    const auto field
        = [&](QLatin1String key) { return tokenFrom(request.contains(key) ? request : m_globalSettings, key); };
    const QString key = request.contains(kOpenAiKey) ? tokenFrom(request, kOpenAiKey) : secret(kOpenAiEntry);
    auto *check = new OpenAiModelsCheck(m_network, this);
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
    check->start(field(kOpenAiBaseUrl), key);
}

// SPDX-License-Identifier: MIT
#include "plugin/QuillvanePlugin.h"

#include "plugin/CopyChord.h"
#include "plugin/FocusedWindow.h"
#include "plugin/KeyImages.h"
#include "plugin/NoKeychain.h"
#include "plugin/PromptTemplate.h"
#include "plugin/QuillvaneUtils.h"
#include "plugin/ServiceList.h"

#include "api/Conversation.h"
#include "api/OpenAiModelsCheck.h"
#include "api/ServiceRequest.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonValue>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QVariantMap>

#include <memory>
#include <utility>

namespace {

// How long after a capture no further key must ask for one before a window may take the focus.
constexpr int kCaptureSettleMs = 100;

using AfterAnswer = ButtonRecord::AfterAnswer;

// How long a key pressed before the keychain has answered waits for it: long enough for the
// user to unlock a locked keychain.
constexpr int kSecretWaitMs = 20000;
// How long the end waits for a secret still on its way into the keychain.
constexpr int kSecretsAtEndMs = 5000;

const QLatin1String kSettings("settings");
const QLatin1String kPrompt("prompt");
const QLatin1String kGlobalToken("quillvane_api_token");
const QLatin1String kServiceId("service_id");
const QLatin1String kServices("services");
// Where no copy chord can be sent: "show" the clipboard's text in a window, unsent (also when
// missing), or "send" it as the selection, for users who copy before pressing the key.
const QLatin1String kWithoutCopy("without_copy");
const QLatin1String kSendClipboard("send");
const QLatin1String kOpenAiService("openai");
// What the settings page's connection check sends: the fields it shows, and the service they belong to.
const QLatin1String kOpenAiBaseUrl("openai_base_url");
const QLatin1String kOpenAiKey("openai_api_key");
// Standing instructions for every prompt, and the language of the answer: "text" (the language
// of the text sent), "none", or the name of a language. Without it there is no rule, as before
// there was any: the settings page writes "text" when the user first sets up an OpenAI-compatible
// service.
const QLatin1String kInstructions("instructions");
const QLatin1String kAnswerLanguage("answer_language");
const QLatin1String kTextLanguage("text");
const QLatin1String kNoLanguageRule("none");
const QLatin1String kCheck("check");
const QLatin1String kCheckResult("openai_check");
// In a check's result: the stored key stayed behind, as the address checked is not the one it was
// stored with.
const QLatin1String kKeyWithheld("key_withheld");
const QLatin1String kGlobalSettingsChanged("global_settings_changed");
// In the global settings, the services whose secret the keychain holds ({"<service id>": true}):
// the pages show them as saved without ever receiving them.
const QLatin1String kKeychainMarks("keychain");
// To the pages: where the secrets are kept ({"keychain": "reading" | "usable" | "unusable",
// "reason": ...}), and a secret asked for with Show.
const QLatin1String kSecretStore("secret_store");
const QLatin1String kRevealed("revealed");
// From the pages: {"secret": service id, "value": ...} keeps a service's secret, {"reveal": service id}
// asks for it.
const QLatin1String kSecret("secret");
const QLatin1String kValue("value");
const QLatin1String kReveal("reveal");
// Both ways: the question about a token a key brought ({"id", "service", "name"}; empty: none
// waits), and a page's answer to it ({"id", "service", "answer": "use" | "discard"}).
const QLatin1String kKeyToken("key_token");
const QLatin1String kQuestionService("service");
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

// A service's entry in the keychain.
QString entryOf(const QString &serviceId)
{
    return QStringLiteral("service/") + serviceId;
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
    , m_secrets(secrets ? *secrets : *m_ownStore, kSecretWaitMs)
    , m_hasStore(secrets != nullptr)
    , m_keys([this](const QString &context) { return button(context); }, this)
    , m_feedback(m_keys.feedback())
    // Another key tapped right after a capture is captured before any window takes the focus.
    , m_clipboard([this] { return m_ui.focusedWindowSelection(); }, kCaptureSettleMs)
    , m_network(network)
{
    connectKeys();
    connect(&m_clipboard, &ClipboardTurns::settled, this, [this] { m_ui.bringForward(); });
    connect(&m_clipboard, &ClipboardTurns::logMessage, this,
        [this](const QString &message) { emit sendLogMessage(message); });
    connect(&m_secrets, &PluginSecrets::keychainChanged, this, &QuillvanePlugin::keychainChanged);
    connect(&m_settings, &GlobalSettingsStore::written, this, &QuillvanePlugin::globalSettingsWritten);
    if (!secrets)
        m_secrets.doWithout(tr("no system keychain was given"));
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
// than quit(), which a window could refuse.
// A secret on its way into the keychain gets there first: the page that gave it has kept no copy.
// One the keychain has not taken by then goes to the host's settings instead, and the pages hear why.
void QuillvanePlugin::leave()
{
    m_secrets.whenIdle(kSecretsAtEndMs, [this] {
        if (m_hostClosed && !m_secrets.idle())
            qInfo("A secret a settings page gave is lost: the host closed the connection before the system "
                  "keychain took it");
        m_secrets.giveUp(tr("the system keychain did not answer before the plugin ended"));
        m_clipboard.afterLateCopies(this, [] { QCoreApplication::exit(0); });
    });
}

// A human press lasts about a tenth of a second before the release: time enough to open the
// connection (and its TLS handshake) the request after the release will need, and to build the
// window it will open.
void QuillvanePlugin::keyDown(QString &context, QString &action, QJsonObject &payload)
{
    qDebug() << Q_FUNC_INFO << context << action << payload.toVariantMap();
    if (hasButton(context) && (action == kFreePromptAction || action == kPromptAction))
        prepareRelease(context);
}

void QuillvanePlugin::prepareRelease(const QString &context)
{
    ServiceRequest::warmUp(m_network, ServiceRequest::endpoint(serviceSettings(context)));
    m_ui.prepareWindow();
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
    if (!inMultiAction && (action == kFreePromptAction || action == kPromptAction) && stopKey(context))
        return;
    if (usesRemovedService(context))
        emit sendLogMessage(QStringLiteral("The key's service was removed: it uses the default service"));

    if (action == kFreePromptAction) {
        openFreePrompt(context, action);
        return;
    }
    if (action != kPromptAction)
        return;

    ButtonRecord record = button(context);
    record.action = action;
    if (inMultiAction)
        record = m_registry.forStep(context, action, payload.value(kSettings).toObject());
    runPrompt(context, record, inMultiAction);
}

// The key stays as it is while the window waits for the user to type; each prompt sent from the
// window shows on the key until its answer.
void QuillvanePlugin::openFreePrompt(const QString &context, const QString &action)
{
    emit sendLogMessage(QStringLiteral("Opening Quillvane free prompt window"));
    m_ui.openFreePrompt(settingsProvider(context), requestObserver(context, action));
    // A capture still under way needs the focus where it is; the queue hands it over when done.
    if (!m_clipboard.isBusy())
        m_ui.bringForward();
}

// A request without a window could otherwise not be given up at all, and one of a service that
// trickles its thinking runs until its time limit. The press only stops: a new request needs a
// press of a key at rest. A press still being captured ends with nothing sent; an answer being
// pasted is pasted, which takes seconds at most.
bool QuillvanePlugin::stopKey(const QString &context)
{
    if (!m_feedback.isBusy(context))
        return false;
    emit sendLogMessage(QStringLiteral("The busy key was pressed again: its requests stop"));
    const QList<KeyFeedback::Ticket> tickets = m_feedback.running(context);
    for (const KeyFeedback::Ticket ticket : tickets) {
        // Kept until the request has finished: a paste under way finishes it later.
        const PluginUi::Stop stop = m_stops.value(ticket);
        if (stop)
            stop();
        else
            m_feedback.end(ticket, RequestOutcome::Abandoned);
    }
    return true;
}

// Within a multi-action its later steps go on meanwhile: nothing of this key takes the keyboard
// focus from them, neither a message box nor a window with an answer that was not pasted.
void QuillvanePlugin::runPrompt(const QString &context, const ButtonRecord &record, bool inMultiAction)
{
    if (record.prompt.isEmpty()) {
        if (inMultiAction)
            emit sendLogMessage(QStringLiteral("A step of a multi-action has no prompt"));
        else
            m_ui.showMessage(tr("No prompt configured, please add one in the Stream Deck settings."));
        m_feedback.alert(context);
        return;
    }

    const AfterAnswer after = record.afterAnswer;
    const QMap<AfterAnswer, QString> starts{
        {AfterAnswer::Replace, QStringLiteral("Sending the selection to replace it with the answer")},
        {AfterAnswer::Insert, QStringLiteral("Sending the selection to insert the answer after it")},
        {AfterAnswer::Copy, QStringLiteral("Sending the selection to copy the answer to the clipboard")},
    };
    emit sendLogMessage(starts.value(after, QStringLiteral("Opening Quillvane custom prompt window")));
    // Busy from the press on: the capture and the request both take their time.
    const KeyFeedback::Ticket ticket = m_feedback.begin(context, record.action);
    // The window the copy chord is about to reach, where the answer may be pasted.
    const std::uint64_t focus = FocusedWindow::current();
    const PromptTemplate prompt(record.prompt);
    // Named now, before any window of ours can take the focus.
    const QString app = prompt.usesApp() ? FocusedWindow::applicationName(focus) : QString();
    if (!prompt.needsCapture()) {
        // Also after this handler has returned: reading another application's clipboard waits for it.
        QPointer<QuillvanePlugin> guard(this);
        QMetaObject::invokeMethod(
            this,
            [=] {
                m_secrets.whenRead([=](bool read) {
                    if (!guard || guard->m_hostGone)
                        return;
                    if (read)
                        guard->sendWithoutCapture(context, prompt, app, after, ticket, focus, inMultiAction);
                    else
                        guard->secretsNotRead(ticket);
                });
            },
            Qt::QueuedConnection);
        return;
    }
    // The capture waits for the copy, which must not hold back the host's next events, so it
    // runs once this handler has returned. Its window opens, and its request goes out, as soon as
    // it is made; the window takes the focus only once no further capture follows (settled): the
    // copy chord of another key tapped right after must reach the application the user was working in.
    m_clipboard.capture([this, record, prompt, app, context, ticket, focus, inMultiAction](
                            const SelectedText &captured) {
        if (m_hostGone)
            return;
        // A key pressed before the keychain has answered sends nothing without its secret.
        QPointer<QuillvanePlugin> guard(this);
        m_secrets.whenRead([guard, record, prompt, app, context, ticket, focus, inMultiAction, captured](bool read) {
            if (!guard || guard->m_hostGone)
                return;
            if (read)
                guard->answerCapture({record, prompt, app, context, ticket, focus, inMultiAction}, captured);
            else
                guard->secretsNotRead(ticket);
        });
    });
}

void QuillvanePlugin::answerCapture(const Press &press, const SelectedText &captured)
{
    if (!m_feedback.isRunning(press.ticket)) {
        emit sendLogMessage(QStringLiteral("Stopped during the capture: nothing was sent"));
        return;
    }
    emit sendLogMessage(QStringLiteral("Captured selected text: %1 characters").arg(captured.text.size()));
    PromptTemplate::Values values = valuesNow(press.app);
    values.selection = captured.text;
    values.clipboard = captured.clipboard;
    const QString text = press.prompt.expand(values);
    const AfterAnswer choice = press.record.afterAnswer;
    const QString &context = press.context;
    // The answer view of a window of ours is read-only: nothing to paste into there, but an
    // answer can be copied from anywhere.
    const bool pastes = choice == AfterAnswer::Replace || choice == AfterAnswer::Insert;
    if (choice == AfterAnswer::Copy || (pastes && captured.origin != SelectedText::Origin::OwnWindow)) {
        sendToPlace(context, text, captured, pasteKind(choice), requestObserver(context, kPromptAction, press.ticket),
            press.ticket, press.focus, press.inMultiAction);
    } else if (captured.nothingSelected()) {
        // Nothing goes out: the window waits for the text, and the key for what it sends then.
        m_feedback.end(press.ticket, RequestOutcome::Abandoned);
        const PromptTemplate::Opening opening = press.prompt.withoutSelection(values);
        m_ui.openPromptWithoutSelection(
            opening.text, opening.selectionAt, settingsProvider(context), requestObserver(context, kPromptAction));
    } else if (needsCheck(captured)) {
        m_feedback.end(press.ticket, RequestOutcome::Abandoned);
        m_ui.openPromptToCheck(text, settingsProvider(context), requestObserver(context, kPromptAction));
    } else {
        m_ui.openPrompt(text, settingsProvider(context), requestObserver(context, kPromptAction, press.ticket),
            selectionSource(captured, press.record, press.focus));
    }
}

void QuillvanePlugin::secretsNotRead(KeyFeedback::Ticket ticket)
{
    if (!m_feedback.isRunning(ticket))
        return;
    emit sendLogMessage(QStringLiteral("The system keychain has not answered: nothing was sent"));
    m_feedback.end(ticket, RequestOutcome::Failed);
    m_ui.showMessage(tr("The system keychain has not given Quillvane its API token or API key yet, so nothing was "
                        "sent. Unlock the keychain, then press the key again."));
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
        prepareRelease(context);
}

void QuillvanePlugin::dialUp(QString &context, QString &action, QJsonObject &payload)
{
    qDebug() << Q_FUNC_INFO << context << action << payload.toVariantMap();
    if (!hasButton(context) || action != kPromptAction)
        return;
    // A preset turned to is sent as that preset.
    const ButtonRecord record = m_keys.asTurned(context);
    emit sendLogMessage(QStringLiteral("Dial %1 pressed").arg(context));
    if (!stopKey(context))
        runPrompt(context, record, false);
}

void QuillvanePlugin::touchTap(QString &context, QString &action, QJsonObject &payload)
{
    qDebug() << Q_FUNC_INFO << context << action << payload.toVariantMap();
    if (hasButton(context) && action == kPromptAction)
        openFreePrompt(context, action);
}

// Only a selection copied from another application by the chord can be put back: the window it
// came from is known, and keys can be sent to it.
PluginUi::SelectionSource QuillvanePlugin::selectionSource(
    const SelectedText &captured, const ButtonRecord &record, std::uint64_t focus)
{
    PluginUi::SelectionSource source;
    source.text = captured.text;
    if (captured.origin == SelectedText::Origin::Copied && focus != 0)
        source.place = placer(focus, captured.text);
    source.reviewFirst = source.place && record.afterAnswer == AfterAnswer::Review;
    source.changesFirst = record.afterAnswer == AfterAnswer::Review || record.proofreads();
    return source;
}

// The window asks once the user has read the answer; the paste takes its turn with the others.
PluginUi::AnswerPlacer QuillvanePlugin::placer(std::uint64_t focus, const QString &selection)
{
    QPointer<QuillvanePlugin> guard(this);
    return [guard, focus, selection](
               const QString &answer, PluginUi::Placement placement, const PluginUi::PlacementDone &done) {
        if (!guard) {
            done(whyNotPlaced(PasteResult::SourceGone));
            return;
        }
        const bool after = placement == PluginUi::Placement::InsertAfter;
        const auto heard = [done](PasteResult result) { done(whyNotPlaced(result)); };
        guard->m_clipboard.paste({after ? QLatin1Char('\n') + answer : answer, focus,
            after ? PasteKind::InsertAfter : PasteKind::Replace, true, heard, selection});
    };
}

// For the window's status line; empty once the answer is in place.
QString QuillvanePlugin::whyNotPlaced(PasteResult result)
{
    switch (result) {
    case PasteResult::Pasted:
        return QString();
    case PasteResult::NotTaken:
        return tr("The application did not take the answer: nothing was pasted. Copy it instead.");
    case PasteResult::NoChord:
        return tr("Keys cannot be sent on this system: nothing was pasted. Copy the answer instead.");
    case PasteResult::FocusMoved:
    case PasteResult::SourceNotForward:
        return tr("The window the text came from did not come to the front: nothing was pasted.");
    case PasteResult::SelectionChanged:
        return tr("The selected text has changed since it was copied: nothing was pasted.");
    case PasteResult::SourceGone:
        break;
    }
    return tr("The window the text came from has closed: nothing was pasted.");
}

// Nothing selected, nothing to put the answer beside: nothing is sent, and the key says so.
void QuillvanePlugin::sendToPlace(const QString &context, const QString &text, const SelectedText &captured,
    PasteKind kind, const PluginUi::RequestObserver &requests, KeyFeedback::Ticket ticket, std::uint64_t focus,
    bool inMultiAction)
{
    if (needsCheck(captured)) {
        emit sendLogMessage(QStringLiteral("Cannot copy the selection here: the clipboard's text opens in the window"));
        m_feedback.end(ticket, RequestOutcome::Failed);
        m_ui.openPromptToCheck(text, settingsProvider(context), requestObserver(context, kPromptAction));
        return;
    }
    if (captured.nothingSelected() || captured.text.isEmpty()) {
        emit sendLogMessage(kind == PasteKind::Replace ? QStringLiteral("Nothing selected: nothing to replace")
                                                       : QStringLiteral("Nothing selected: nothing sent"));
        m_feedback.end(ticket, RequestOutcome::Failed);
        return;
    }
    placeAnswer(context, text, kind, requests, focus, captured.text, inMultiAction);
}

// A prompt that takes the clipboard and no selection: no chord, and the clipboard as it is now.
// In the replace mode the answer goes where the caret is.
void QuillvanePlugin::sendWithoutCapture(const QString &context, const PromptTemplate &prompt, const QString &app,
    AfterAnswer after, KeyFeedback::Ticket ticket, std::uint64_t focus, bool inMultiAction)
{
    if (m_hostGone || !m_feedback.isRunning(ticket))
        return;
    PromptTemplate::Values values = valuesNow(app);
    values.clipboard = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    emit sendLogMessage(
        QStringLiteral("The prompt takes the clipboard's text: %1 characters, no copy").arg(values.clipboard.size()));
    const QString text = prompt.expand(values);
    const PluginUi::RequestObserver requests = requestObserver(context, kPromptAction, ticket);
    if (after == AfterAnswer::Replace || after == AfterAnswer::Insert || after == AfterAnswer::Copy) {
        placeAnswer(context, text, pasteKind(after), requests, focus, std::nullopt, inMultiAction);
        return;
    }
    m_ui.openPrompt(text, settingsProvider(context), requests, PluginUi::SelectionSource());
    if (!m_clipboard.isBusy() && !inMultiAction)
        m_ui.bringForward();
}

QuillvanePlugin::PasteKind QuillvanePlugin::pasteKind(AfterAnswer after)
{
    if (after == AfterAnswer::Copy)
        return PasteKind::Copy;
    return after == AfterAnswer::Insert ? PasteKind::InsertAfter : PasteKind::Replace;
}

PromptTemplate::Values QuillvanePlugin::valuesNow(const QString &app)
{
    PromptTemplate::Values values;
    values.app = app;
    values.now = QDateTime::currentDateTime();
    values.locale = QLocale();
    return values;
}

// The answer goes in place of the selection, after it, or where the caret is, in the window that
// had the focus; or onto the clipboard. The conversation runs without a window: one opens for it
// only when the answer does not go in place or the request fails; stopped by its key, it goes.
// The key shows where the answer went: the check mark once pasted, the alert when it opens in
// the window instead. So the end of the request that brought it waits for the paste.
void QuillvanePlugin::placeAnswer(const QString &context, const QString &text, PasteKind kind,
    const PluginUi::RequestObserver &requests, std::uint64_t focus, const std::optional<QString> &selection,
    bool inMultiAction)
{
    auto *conversation = new Conversation(m_network, this);
    const QPointer<Conversation> guard(conversation);
    const PluginUi::SettingsProvider settings = settingsProvider(context);
    const auto focusRule = inMultiAction ? PluginUi::WindowFocus::Leave : PluginUi::WindowFocus::Take;
    const auto inWindow = [this, guard, settings, requests, focusRule] {
        disconnect(guard, nullptr, this, nullptr);
        guard->setParent(nullptr);
        m_ui.openConversation(std::unique_ptr<Conversation>(guard.data()), settings, requests, focusRule);
    };
    connect(conversation, &Conversation::requestStarted, this, [guard, started = requests.started] {
        if (started)
            started([guard] {
                if (guard)
                    guard->stop();
            });
    });
    connect(conversation, &Conversation::finished, this,
        [this, guard, requests, focus, kind, selection, inWindow](RequestOutcome outcome) {
            if (outcome != RequestOutcome::Answered) {
                if (outcome == RequestOutcome::Failed)
                    inWindow();
                else
                    guard->deleteLater();
                if (requests.finished)
                    requests.finished(outcome);
                return;
            }
            disconnect(guard, nullptr, this, nullptr);
            const QString answer = guard->answer();
            const QString pasted = kind == PasteKind::InsertAfter ? QLatin1Char('\n') + answer : answer;
            m_clipboard.paste({pasted, focus, kind, false,
                [guard, finished = requests.finished, inWindow](PasteResult result) {
                    const bool placed = result == PasteResult::Pasted;
                    if (finished)
                        finished(placed ? RequestOutcome::Answered : RequestOutcome::Failed);
                    if (!guard)
                        return;
                    if (placed)
                        guard->deleteLater();
                    else
                        inWindow();
                },
                selection});
        });
    conversation->send(text, settings());
}

PluginUi::RequestObserver QuillvanePlugin::requestObserver(
    const QString &context, const QString &action, KeyFeedback::Ticket pressTicket)
{
    auto tickets = std::make_shared<WindowTickets>();
    tickets->press = pressTicket;
    QPointer<QuillvanePlugin> guard(this);
    PluginUi::RequestObserver observer;
    observer.started = [guard, tickets, context, action](const PluginUi::Stop &stop) {
        if (!guard)
            return;
        qInfo() << "Request sent to the service for" << action;
        tickets->running = tickets->press ? std::exchange(tickets->press, 0) : guard->m_feedback.begin(context, action);
        if (stop)
            guard->m_stops.insert(tickets->running, stop);
    };
    observer.finished = [guard, tickets](RequestOutcome outcome) {
        if (!guard)
            return;
        const KeyFeedback::Ticket ticket = std::exchange(tickets->running, 0);
        // What happened, never what was said: the answer and the error's words stay out of the log.
        // A window closed before it sent says nothing, nor does a request after the last line.
        if (ticket != 0 && !guard->m_hostGone)
            qInfo("%s", outcome == RequestOutcome::Answered ? "The answer came"
                : outcome == RequestOutcome::Failed     ? "The request failed"
                                                        : "The request was stopped");
        guard->m_stops.remove(ticket);
        guard->m_feedback.end(ticket, outcome);
    };
    return observer;
}

// The clipboard's text where no chord can be sent may be anything copied at any time (a password
// an hour ago): it goes out only after the user has seen it, unless the user chose otherwise.
bool QuillvanePlugin::needsCheck(const SelectedText &captured) const
{
    return captured.origin == SelectedText::Origin::Clipboard && m_settings.text(kWithoutCopy) != kSendClipboard;
}

PluginUi::SettingsProvider QuillvanePlugin::settingsProvider(const QString &context) const
{
    // A window may outlive the plugin as the program ends: it then sends with nothing.
    const QPointer<const QuillvanePlugin> guard(this);
    return [guard, context] { return guard ? guard->serviceSettings(context) : ServiceSettings(); };
}

ServiceSettings QuillvanePlugin::serviceSettings(const QString &context) const
{
    const ButtonRecord record = button(context);
    const QJsonObject service = serviceOf(record);
    ServiceSettings settings
        = ServiceList::settingsOf(ServiceList::withSecret(service, secretOf(service)), record.model);
    settings.temperature = record.temperature;
    settings.instructions = standingInstructions();
    return settings;
}

// With no service at all (a list emptied by hand), the Quillvane service without a token: its
// window then asks for one.
QJsonObject QuillvanePlugin::serviceOf(const ButtonRecord &record) const
{
    const QJsonArray services = m_settings.services();
    const QJsonObject own = ServiceList::find(services, record.serviceId);
    if (!own.isEmpty())
        return own;
    return services.isEmpty() ? QJsonObject() : services.first().toObject();
}

bool QuillvanePlugin::usesRemovedService(const QString &context) const
{
    const QString id = button(context).serviceId;
    return !id.isEmpty() && ServiceList::find(m_settings.services(), id).isEmpty();
}

QString QuillvanePlugin::quillvaneToken() const
{
    const QJsonArray services = m_settings.services();
    const int index = ServiceList::firstQuillvane(services);
    return index < 0 ? QString() : secretOf(services.at(index).toObject());
}

QString QuillvanePlugin::standingInstructions() const
{
    using Rule = ServiceSettings::AnswerLanguage;
    const QString language = tokenFrom(m_settings.values(), kAnswerLanguage);
    Rule rule = Rule::Named;
    if (language == kTextLanguage)
        rule = Rule::TextLanguage;
    else if (language.isEmpty() || language == kNoLanguageRule)
        rule = Rule::NoRule;
    return ServiceSettings::standingInstructions(m_settings.text(kInstructions), rule, language);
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
    const QJsonArray servicesBefore = m_settings.isReceived() ? m_settings.services() : QJsonArray();
    m_settings.receive(payload.value(kSettings).toObject(), settingsToken());
    if (!quillvaneToken().isEmpty())
        qInfo() << "Found Quillvane API Token in global settings";
    m_settings.writePending();
    forgetMovedSecrets(servicesBefore);
    readSecrets();
    for (const auto &run : std::exchange(m_afterGlobalSettings, {}))
        run();
    const QJsonArray services = m_settings.services();
    for (const QString &id : m_unplacedSecrets.keys()) {
        if (!ServiceList::find(services, id).isEmpty())
            keepGivenSecret(id, m_unplacedSecrets.value(id));
    }
    settleKeyTokens();
    migrateSecrets();
    markKeychainEntries();
    dropLeftoverSecrets();
}

void QuillvanePlugin::propertyInspectorDidAppear(QString &context, QString &action, QJsonObject &)
{
    m_openPages.insert(context, action);
    readSecrets();
    // Where the secrets are, never what they are: the page asks for one when the user says Show.
    QJsonObject message{{kSecretStore, secretStoreStatus()}};
    const QJsonObject question = keyTokenQuestion();
    if (!question.isEmpty())
        message.insert(kKeyToken, question);
    else
        m_keyTokenAsked = {}; // asked again once the keychain has been read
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
    m_registry.update(context, action, settings);

    m_keys.settingsChanged(context);
    noteKeyToken(context, settings);
}

// Key settings travel with exported and shared profiles: a token on a key may be anyone's. It
// is held, unused, until the user says on a settings page what becomes of it (Use, Discard);
// meanwhile the key works as if it had none. Earlier versions copied a key's token into the
// global settings at once, so a genuine upgrade finds it there and has nothing to answer.
void QuillvanePlugin::noteKeyToken(const QString &context, const QJsonObject &settings)
{
    const std::optional<KeyTokens::Key> clean = m_keyTokens.found(context, settings);
    if (clean)
        cleanKeys({*clean});
    readSecrets();
    settleKeyTokens();
}

// A held token that the service it would go to already has is the user's own: it only leaves
// its keys. Whether the service has it is known once the keychain has been read.
void QuillvanePlugin::settleKeyTokens()
{
    if (!m_settings.isReceived() || m_secrets.keychain() == PluginSecrets::Keychain::Reading)
        return;
    const QJsonObject service = keyTokenService();
    const bool listed = !ServiceList::find(m_settings.services(), ServiceList::id(service)).isEmpty();
    const QString secret = listed ? secretOf(service) : QString();
    if (const std::optional<KeyTokens::Waiting> held = m_keyTokens.holding(secret); held && !secret.isEmpty())
        cleanKeys(m_keyTokens.answer(held->id));
    tellKeyTokenQuestion();
}

// The first Quillvane service of the list; where the user has removed every one, the one Use
// would add.
QJsonObject QuillvanePlugin::keyTokenService() const
{
    const QJsonArray services = m_settings.services();
    const int index = ServiceList::firstQuillvane(services);
    return index >= 0 ? services.at(index).toObject() : ServiceList::newQuillvaneService(services, QString());
}

// {"id": the held token's number, "service": the id of the service it would go to, "name": its
// name}, never the token; empty when nothing waits.
QJsonObject QuillvanePlugin::keyTokenQuestion() const
{
    const std::optional<KeyTokens::Waiting> held = m_keyTokens.first();
    if (!held || !m_settings.isReceived() || m_secrets.keychain() == PluginSecrets::Keychain::Reading)
        return {};
    const QJsonObject service = keyTokenService();
    return {{QLatin1String("id"), held->id}, {kQuestionService, ServiceList::id(service)},
        {QLatin1String("name"), service.value(QLatin1String("name")).toString()}};
}

void QuillvanePlugin::tellKeyTokenQuestion()
{
    const QJsonObject question = keyTokenQuestion();
    if (question == m_keyTokenAsked)
        return;
    m_keyTokenAsked = question;
    tellOpenPages({{kKeyToken, question}});
}

// {"key_token": {"id": ..., "answer": "use" | "discard", "service": ...}} from a page, answering
// the question it was shown. An answer to a question no longer asked (already answered, or for
// another service since) changes nothing: the page hears the question of now.
void QuillvanePlugin::answerKeyToken(const QString &context, const QString &action, const QJsonObject &answer)
{
    const QJsonObject question = keyTokenQuestion();
    const QString said = answer.value(QLatin1String("answer")).toString();
    const bool asked = !question.isEmpty() && answer.value(QLatin1String("id")) == question.value(QLatin1String("id"))
        && answer.value(kQuestionService) == question.value(kQuestionService);
    if (!asked || (said != QLatin1String("use") && said != QLatin1String("discard"))) {
        QJsonObject message{{kKeyToken, question}};
        QString pageAction = action;
        QString pageContext = context;
        emit sendToPropertyInspector(pageAction, pageContext, message);
        return;
    }
    const QString token = m_keyTokens.first()->token;
    const QList<KeyTokens::Key> keys = m_keyTokens.answer(question.value(QLatin1String("id")).toInt());
    if (said == QLatin1String("discard")) {
        qInfo() << "Discarded the API token a key brought";
        cleanKeys(keys);
        settleKeyTokens();
        return;
    }
    const QJsonObject service = keyTokenService();
    QJsonArray services = m_settings.services();
    if (ServiceList::find(services, ServiceList::id(service)).isEmpty()) {
        services.append(service);
        m_settings.changeServices(services);
    }
    qInfo() << "Updating Quillvane API Token";
    QPointer<QuillvanePlugin> guard(this);
    // The token is kept (in the keychain, or else in the global settings) before it leaves its
    // keys: it is in one place or the other at every moment.
    keepSecret(ServiceList::id(service), token, [guard, keys] {
        if (guard)
            guard->cleanKeys(keys);
    });
    settleKeyTokens();
}

void QuillvanePlugin::cleanKeys(const QList<KeyTokens::Key> &keys)
{
    for (const KeyTokens::Key &key : keys) {
        qInfo() << "Removing the API token from the settings of context" << key.context;
        QString context = key.context;
        QJsonObject rest = key.settingsWithoutToken;
        emit setSettings(rest, context);
    }
}

// The token the global settings themselves hold, never the keychain's: only that one may be
// written back into them.
QString QuillvanePlugin::settingsToken() const
{
    const QJsonArray services = m_settings.services();
    const int index = ServiceList::firstQuillvane(services);
    return index < 0 ? QString() : ServiceList::secret(services.at(index).toObject());
}

// What the keychain holds for the service, else what the global settings hold (where there is
// no keychain, or the secret has not moved yet).
QString QuillvanePlugin::secretOf(const QJsonObject &service) const
{
    if (const std::optional<QString> kept = m_secrets.value(entryOf(ServiceList::id(service))))
        return *kept;
    return ServiceList::secret(service);
}

// An entry is read once, the first time the settings mark it or hold a secret to move into it (a
// key's token would go to the first Quillvane service). The keychain's library and its session
// bus are loaded only then: settings that hold no secret load none of it, until a settings page
// is shown, which reads every service's entry to say whether the keychain answers.
void QuillvanePlugin::readSecrets()
{
    if (!m_hasStore || !m_settings.isReceived())
        return;
    const bool everyEntry = !m_openPages.isEmpty();
    QStringList entries;
    for (const QJsonValue &item : m_settings.services()) {
        const QJsonObject service = item.toObject();
        if (everyEntry || !ServiceList::secret(service).isEmpty())
            entries.append(entryOf(ServiceList::id(service)));
    }
    if (m_keyTokens.first())
        entries.append(entryOf(ServiceList::id(keyTokenService())));
    for (const QString &id : m_settings.object(kKeychainMarks).keys())
        entries.append(entryOf(id));
    m_secrets.read(entries);
}

// Into the keychain, read back; where that fails, into the global settings as before: a secret
// given is never dropped.
void QuillvanePlugin::keepSecret(const QString &id, const QString &value, const std::function<void()> &done)
{
    QPointer<QuillvanePlugin> guard(this);
    m_secrets.keep(entryOf(id), value, [guard, id, value, done](bool kept) {
        if (!guard)
            return;
        if (kept)
            guard->secretKept(id, value);
        else
            guard->secretInSettings(id, value);
        if (done)
            done();
    });
}

// The global settings then hold only the mark. A different secret there came later and moves
// next. The members of the earlier single configuration lose it as well (writeGlobalSettings).
void QuillvanePlugin::secretKept(const QString &id, const QString &value)
{
    qInfo("Kept the secret of service %s in the system keychain", qPrintable(id));
    QJsonObject marks = m_settings.object(kKeychainMarks);
    marks.insert(id, !value.isEmpty());
    QJsonObject changes{{kKeychainMarks, marks}};
    QJsonArray services = m_settings.services();
    for (int i = 0; i < services.size(); ++i) {
        const QJsonObject service = services.at(i).toObject();
        const QString inSettings = ServiceList::secret(service);
        if (ServiceList::id(service) == id && !inSettings.isEmpty() && inSettings == value) {
            services[i] = ServiceList::withSecret(service, QString());
            changes.insert(kServices, services);
        }
    }
    // While other secrets are still on their way out of the settings, the settings are written
    // once they all are: no write carries again a secret about to leave them.
    const bool hold = m_migrating.contains(id) && m_migrating.size() > 1;
    m_settings.write(changes, {}, hold ? GlobalSettingsStore::Send::Held : GlobalSettingsStore::Send::Now);
}

void QuillvanePlugin::secretInSettings(const QString &id, const QString &value)
{
    if (m_secrets.keychain() == PluginSecrets::Keychain::Unusable && !m_secrets.unusableReason().isEmpty())
        qInfo("The secret of service %s stays in the Stream Deck settings: %s", qPrintable(id),
            qPrintable(m_secrets.unusableReason()));
    QJsonObject changes;
    QJsonArray services = m_settings.services();
    for (int i = 0; i < services.size(); ++i) {
        const QJsonObject service = services.at(i).toObject();
        if (ServiceList::id(service) == id) {
            services[i] = ServiceList::withSecret(service, value);
            changes.insert(kServices, services);
        }
    }
    if (!changes.contains(kServices) && ServiceList::find(services, id).isEmpty())
        qInfo("The secret of service %s was dropped: the settings hold no such service", qPrintable(id));
    QJsonObject marks = m_settings.object(kKeychainMarks);
    if (marks.contains(id)) {
        marks.remove(id);
        changes.insert(kKeychainMarks, marks);
    }
    m_settings.write(changes, {});
}

// A secret goes only where it was given for: a service whose Base URL (or kind) changed forgets
// its secret, in the keychain and in the settings, and the user types it again for the new place.
void QuillvanePlugin::forgetMovedSecrets(const QJsonArray &before)
{
    QJsonArray services = m_settings.services();
    const QJsonObject marks = m_settings.object(kKeychainMarks);
    QStringList moved;
    bool inSettings = false;
    for (int i = 0; i < services.size(); ++i) {
        const QJsonObject service = services.at(i).toObject();
        const QString id = ServiceList::id(service);
        const QJsonObject earlier = ServiceList::find(before, id);
        if (earlier.isEmpty() || !ServiceList::destinationChanged(earlier, service))
            continue;
        if (secretOf(service).isEmpty() && !marks.contains(id))
            continue;
        moved.append(id);
        inSettings = inSettings || !ServiceList::secret(service).isEmpty();
        services[i] = ServiceList::withSecret(service, QString());
    }
    if (inSettings)
        m_settings.write({{kServices, services}}, {});
    for (const QString &id : std::as_const(moved)) {
        qInfo("Service %s now sends to another address: its secret is forgotten", qPrintable(id));
        keepSecret(id, QString(), {});
    }
}

// Secrets that earlier versions, or a run without a keychain, left in the global settings move
// into the keychain; they leave the settings only once the keychain has given them back.
void QuillvanePlugin::migrateSecrets()
{
    if (!m_settings.isReceived() || m_secrets.keychain() != PluginSecrets::Keychain::Usable)
        return;
    for (const QJsonValue &item : m_settings.services()) {
        const QJsonObject service = item.toObject();
        const QString id = ServiceList::id(service);
        const QString value = ServiceList::secret(service);
        if (id.isEmpty() || value.isEmpty() || m_migrating.contains(id))
            continue;
        m_migrating.insert(id);
        qInfo("Moving the secret of service %s from the Stream Deck settings into the system keychain", qPrintable(id));
        QPointer<QuillvanePlugin> guard(this);
        keepSecret(id, value, [guard, id] {
            if (!guard)
                return;
            guard->m_migrating.remove(id);
            if (guard->m_migrating.isEmpty())
                guard->m_settings.sendHeld();
        });
    }
}

// The marks follow what the keychain holds: a host may have lost them, the user may have
// emptied the keychain. A service removed from the list takes its secret with it.
void QuillvanePlugin::markKeychainEntries()
{
    if (!m_settings.isReceived() || m_secrets.keychain() != PluginSecrets::Keychain::Usable)
        return;
    const QJsonArray services = m_settings.services();
    QJsonObject marks = m_settings.object(kKeychainMarks);
    const QJsonObject before = marks;
    for (const QString &id : before.keys()) {
        if (ServiceList::find(services, id).isEmpty()) {
            marks.remove(id);
            if (m_secrets.holds(entryOf(id)))
                m_secrets.keep(entryOf(id), QString(), [](bool) {});
        }
    }
    for (const QJsonValue &service : services) {
        const QString id = ServiceList::id(service.toObject());
        if (m_secrets.holds(entryOf(id)))
            marks.insert(id, true);
        else if (!m_migrating.contains(id))
            marks.remove(id);
    }
    if (marks != before)
        m_settings.write({{kKeychainMarks, marks}}, {});
}

// A secret the earlier members still hold after it moved, was replaced or lost its service (a
// page's write carries them along) leaves the settings file without waiting for another write;
// but not before the keychain has answered, nor while secrets move out: their own write drops
// it, and no write carries again a secret about to leave.
void QuillvanePlugin::dropLeftoverSecrets()
{
    if (!m_settings.isReceived() || m_secrets.keychain() == PluginSecrets::Keychain::Reading || !m_migrating.isEmpty())
        return;
    m_settings.write({}, ServiceList::leftoverSecrets(m_settings.values()));
}

void QuillvanePlugin::keychainChanged()
{
    tellOpenPages({{kSecretStore, secretStoreStatus()}});
    settleKeyTokens();
    migrateSecrets();
    markKeychainEntries();
    dropLeftoverSecrets();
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
void QuillvanePlugin::reveal(const QString &context, const QString &action, const QString &id)
{
    QPointer<QuillvanePlugin> guard(this);
    m_secrets.whenRead([guard, context, action, id](bool) {
        if (!guard || !guard->m_openPages.contains(context))
            return;
        const QJsonObject service = ServiceList::find(guard->m_settings.services(), id);
        QJsonObject message{{kRevealed, QJsonObject{{kSecret, id}, {kValue, guard->secretOf(service)}}}};
        QString pageAction = action;
        QString pageContext = context;
        emit guard->sendToPropertyInspector(pageAction, pageContext, message);
    });
}

void QuillvanePlugin::globalSettingsWritten(const QJsonObject &settings)
{
    // A copy: receivers get a non-const reference.
    QJsonObject whole = settings;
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
    if (payload.value(kSecret).isString() && payload.value(kValue).isString()) {
        const QString id = payload.value(kSecret).toString();
        const QString value = tokenFrom(payload, kValue);
        QPointer<QuillvanePlugin> guard(this);
        afterGlobalSettings([guard, id, value] {
            if (guard)
                guard->keepGivenSecret(id, value);
        });
    }
    if (payload.value(kReveal).isString())
        reveal(context, action, payload.value(kReveal).toString());
    if (payload.value(kKeyToken).isObject())
        answerKeyToken(context, action, payload.value(kKeyToken).toObject());
}

// A secret goes to a service of the list, whose id the page names. A page that has just added
// the service may name it before its settings arrive: the secret waits for them.
void QuillvanePlugin::keepGivenSecret(const QString &id, const QString &value)
{
    if (ServiceList::find(m_settings.services(), id).isEmpty()) {
        qInfo("A settings page gave a secret for service %s, which the settings do not hold yet", qPrintable(id));
        m_unplacedSecrets.insert(id, value);
        return;
    }
    m_unplacedSecrets.remove(id);
    qInfo("A settings page gave the secret of service %s", qPrintable(id));
    keepSecret(id, value, {});
}

void QuillvanePlugin::afterGlobalSettings(const std::function<void()> &run)
{
    if (m_settings.isReceived())
        run();
    else
        m_afterGlobalSettings.append(run);
}

// The page sends the address and key it shows, which may not have reached the global
// settings yet; what it leaves out comes from the service it names ("service_id"), or without
// one from the first OpenAI-compatible service.
void QuillvanePlugin::checkService(const QString &context, const QString &action, const QJsonObject &request)
{
    qInfo() << "Checking the connection to the OpenAI-compatible service";
    const QJsonArray services = m_settings.services();
    QJsonObject service = ServiceList::find(services, tokenFrom(request, kServiceId));
    for (int i = 0; i < services.size() && service.isEmpty(); ++i) {
        if (ServiceList::settingsOf(services.at(i).toObject(), {}).service == ServiceSettings::Service::OpenAi)
            service = services.at(i).toObject();
    }
    const ServiceSettings stored = ServiceList::settingsOf(ServiceList::withSecret(service, secretOf(service)), {});
    const QString baseUrl
        = request.contains(kOpenAiBaseUrl) ? tokenFrom(request, kOpenAiBaseUrl) : stored.openAiBaseUrl;
    // The stored key goes only to the address it was stored with: another one needs it typed.
    const bool storedKeyFits = ServiceList::sameBaseUrl(baseUrl, stored.openAiBaseUrl);
    const bool typed = request.contains(kOpenAiKey);
    const QString key = typed ? tokenFrom(request, kOpenAiKey) : (storedKeyFits ? stored.openAiApiKey : QString());
    const bool keyWithheld = !typed && !storedKeyFits && !stored.openAiApiKey.isEmpty();
    if (keyWithheld)
        qInfo() << "Connection check without the stored API key: it was stored for another Base URL";
    auto *check = new OpenAiModelsCheck(m_network, this);
    connect(check, &OpenAiModelsCheck::finished, this,
        [this, check, context, action, keyWithheld](int models, QString error) {
            check->deleteLater();
            QJsonObject outcome;
            if (keyWithheld)
                outcome.insert(kKeyWithheld, true);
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
    check->start(baseUrl, key);
}

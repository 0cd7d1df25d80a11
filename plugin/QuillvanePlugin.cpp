// SPDX-License-Identifier: MIT
#include "plugin/QuillvanePlugin.h"

#include "plugin/CopyChord.h"
#include "plugin/FocusedWindow.h"
#include "plugin/KeyImages.h"
#include "plugin/PromptTemplate.h"
#include "plugin/QuillvaneUtils.h"
#include "plugin/ServiceList.h"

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
    , m_serviceSecrets(m_settings, secrets)
    , m_secrets(m_serviceSecrets.keychain())
    , m_services(m_registry, m_settings, m_serviceSecrets)
    , m_pages(m_settings, m_serviceSecrets, network)
    , m_keyTokens(m_settings, m_serviceSecrets, m_pages)
    , m_keys([this](const QString &context) { return button(context); }, this)
    , m_feedback(m_keys.feedback())
    // Another key tapped right after a capture is captured before any window takes the focus.
    , m_clipboard([this] { return m_ui.focusedWindowSelection(); }, kCaptureSettleMs)
    , m_network(network)
{
    connectKeys();
    connectSettings();
    connect(&m_clipboard, &ClipboardTurns::settled, this, [this] { m_ui.bringForward(); });
    connect(&m_clipboard, &ClipboardTurns::logMessage, this,
        [this](const QString &message) { emit sendLogMessage(message); });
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

void QuillvanePlugin::connectSettings()
{
    connect(&m_secrets, &PluginSecrets::keychainChanged, this, &QuillvanePlugin::keychainChanged);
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
// had the focus; or onto the clipboard.
void QuillvanePlugin::placeAnswer(const QString &context, const QString &text, PasteKind kind,
    const PluginUi::RequestObserver &requests, std::uint64_t focus, const std::optional<QString> &selection,
    bool inMultiAction)
{
    // The key shows where the answer went: the check mark once pasted, the alert when it opens in
    // the window instead. So the end of the request that brought it waits for the paste.
    auto placing = std::make_shared<bool>(false);
    PluginUi::RequestObserver observer = requests;
    observer.finished = [finished = requests.finished, placing](RequestOutcome outcome) {
        if (finished && (outcome != RequestOutcome::Answered || !std::exchange(*placing, false)))
            finished(outcome);
    };
    QPointer<QuillvanePlugin> guard(this);
    const auto answered = [guard, focus, kind, selection, finished = requests.finished, placing](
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
        const QString pasted = kind == PasteKind::InsertAfter ? QLatin1Char('\n') + answer : answer;
        guard->m_clipboard.paste({pasted, focus, kind, false,
            [shown](PasteResult result) { shown(result == PasteResult::Pasted); }, selection});
    };
    const auto focusRule = inMultiAction ? PluginUi::WindowFocus::Leave : PluginUi::WindowFocus::Take;
    m_ui.sendWithoutWindow(text, settingsProvider(context), answered, observer, focusRule);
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

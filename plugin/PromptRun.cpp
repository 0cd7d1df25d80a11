// SPDX-License-Identifier: MIT
#include "plugin/PromptRun.h"

#include "api/Conversation.h"
#include "api/ServiceRequest.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QMap>
#include <QPointer>

#include <memory>
#include <utility>

namespace {

using AfterAnswer = ButtonRecord::AfterAnswer;

const QLatin1String kPromptAction("io.quillvane.plugin.prompt");

// The requests of one window, each shown on the key from its start to its end.
struct WindowTickets
{
    // The press that opened the window already shows the first request.
    KeyFeedback::Ticket press = 0;
    KeyFeedback::Ticket running = 0;
};

} // namespace

PromptRun::Clipboard PromptRun::Clipboard::of(ClipboardTurns &turns)
{
    return {[&turns](const ClipboardTurns::Captured &done) { turns.capture(done); },
        [&turns](const ClipboardTurns::Paste &paste) { turns.paste(paste); }, [&turns] { return turns.isBusy(); }};
}

PromptRun::PromptRun(PluginUi &ui, KeyFeedback &feedback, QNetworkAccessManager &network, Plugin plugin,
    Clipboard clipboard, Focus focus)
    : m_ui(ui)
    , m_feedback(feedback)
    , m_network(network)
    , m_plugin(std::move(plugin))
    , m_clipboard(std::move(clipboard))
    , m_focus(std::move(focus))
{
}

void PromptRun::prepareRelease(const QString &context, const ButtonRecord &record)
{
    ServiceRequest::warmUp(m_network, ServiceRequest::endpoint(settingsProvider(context)()));
    const AfterAnswer after = record.afterAnswer;
    const bool inPlace = record.action == kPromptAction
        && (after == AfterAnswer::Replace || after == AfterAnswer::Insert || after == AfterAnswer::Copy);
    if (!inPlace)
        m_ui.prepareWindow();
}

// The key stays as it is while the window waits for the user to type; each prompt sent from the
// window shows on the key until its answer.
void PromptRun::openFreePrompt(const QString &context, const QString &action)
{
    emit logMessage(QStringLiteral("Opening Quillvane free prompt window"));
    m_ui.openFreePrompt(settingsProvider(context), requestObserver(context, action));
    // A capture still under way needs the focus where it is; the queue hands it over when done.
    if (!m_clipboard.isBusy())
        m_ui.bringForward();
}

// A request without a window could otherwise not be given up at all, and one of a service that
// trickles its thinking runs until its time limit. The press only stops: a new request needs a
// press of a key at rest. A press still being captured ends with nothing sent; an answer being
// pasted is pasted, which takes seconds at most.
bool PromptRun::stopKey(const QString &context)
{
    if (!m_feedback.isBusy(context))
        return false;
    emit logMessage(QStringLiteral("The busy key was pressed again: its requests stop"));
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
void PromptRun::runPrompt(const QString &context, const ButtonRecord &record, bool inMultiAction)
{
    if (record.prompt.isEmpty()) {
        if (inMultiAction)
            emit logMessage(QStringLiteral("A step of a multi-action has no prompt"));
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
    emit logMessage(starts.value(after, QStringLiteral("Opening Quillvane custom prompt window")));
    // Busy from the press on: the capture and the request both take their time.
    const KeyFeedback::Ticket ticket = m_feedback.begin(context, record.action);
    // The window the copy chord is about to reach, where the answer may be pasted.
    const std::uint64_t focus = m_focus.current();
    const PromptTemplate prompt(record.prompt);
    // Named now, before any window of ours can take the focus.
    const QString app = prompt.usesApp() ? m_focus.applicationName(focus) : QString();
    if (!prompt.needsCapture()) {
        // Also after this handler has returned: reading another application's clipboard waits for it.
        QPointer<PromptRun> guard(this);
        QMetaObject::invokeMethod(
            this,
            [=] {
                m_plugin.whenSecretsRead([=](bool read) {
                    if (!guard || guard->hostGone())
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
    m_clipboard.capture(
        [this, record, prompt, app, context, ticket, focus, inMultiAction](const SelectedText &captured) {
            if (hostGone())
                return;
            // A key pressed before the keychain has answered sends nothing without its secret.
            QPointer<PromptRun> guard(this);
            m_plugin.whenSecretsRead(
                [guard, record, prompt, app, context, ticket, focus, inMultiAction, captured](bool read) {
                    if (!guard || guard->hostGone())
                        return;
                    if (read)
                        guard->answerCapture({record, prompt, app, context, ticket, focus, inMultiAction}, captured);
                    else
                        guard->secretsNotRead(ticket);
                });
        });
}

void PromptRun::answerCapture(const Press &press, const SelectedText &captured)
{
    if (!m_feedback.isRunning(press.ticket)) {
        emit logMessage(QStringLiteral("Stopped during the capture: nothing was sent"));
        return;
    }
    emit logMessage(QStringLiteral("Captured selected text: %1 characters").arg(captured.text.size()));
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

void PromptRun::secretsNotRead(KeyFeedback::Ticket ticket)
{
    if (!m_feedback.isRunning(ticket))
        return;
    emit logMessage(QStringLiteral("The system keychain has not answered: nothing was sent"));
    m_feedback.end(ticket, RequestOutcome::Failed);
    m_ui.showMessage(tr("The system keychain has not given Quillvane its API token or API key yet, so nothing was "
                        "sent. Unlock the keychain, then press the key again."));
}

// Only a selection copied from another application by the chord can be put back: the window it
// came from is known, and keys can be sent to it.
PluginUi::SelectionSource PromptRun::selectionSource(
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
PluginUi::AnswerPlacer PromptRun::placer(std::uint64_t focus, const QString &selection)
{
    QPointer<PromptRun> guard(this);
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
QString PromptRun::whyNotPlaced(PasteResult result)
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
void PromptRun::sendToPlace(const QString &context, const QString &text, const SelectedText &captured, PasteKind kind,
    const PluginUi::RequestObserver &requests, KeyFeedback::Ticket ticket, std::uint64_t focus, bool inMultiAction)
{
    if (needsCheck(captured)) {
        emit logMessage(QStringLiteral("Cannot copy the selection here: the clipboard's text opens in the window"));
        m_feedback.end(ticket, RequestOutcome::Failed);
        m_ui.openPromptToCheck(text, settingsProvider(context), requestObserver(context, kPromptAction));
        return;
    }
    if (captured.nothingSelected() || captured.text.isEmpty()) {
        emit logMessage(kind == PasteKind::Replace ? QStringLiteral("Nothing selected: nothing to replace")
                                                   : QStringLiteral("Nothing selected: nothing sent"));
        m_feedback.end(ticket, RequestOutcome::Failed);
        return;
    }
    placeAnswer(context, text, kind, requests, focus, captured.text, inMultiAction);
}

// A prompt that takes the clipboard and no selection: no chord, and the clipboard as it is now.
// In the replace mode the answer goes where the caret is.
void PromptRun::sendWithoutCapture(const QString &context, const PromptTemplate &prompt, const QString &app,
    AfterAnswer after, KeyFeedback::Ticket ticket, std::uint64_t focus, bool inMultiAction)
{
    if (hostGone() || !m_feedback.isRunning(ticket))
        return;
    PromptTemplate::Values values = valuesNow(app);
    values.clipboard = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    emit logMessage(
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

PromptRun::PasteKind PromptRun::pasteKind(AfterAnswer after)
{
    if (after == AfterAnswer::Copy)
        return PasteKind::Copy;
    return after == AfterAnswer::Insert ? PasteKind::InsertAfter : PasteKind::Replace;
}

PromptTemplate::Values PromptRun::valuesNow(const QString &app)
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
void PromptRun::placeAnswer(const QString &context, const QString &text, PasteKind kind,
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

PluginUi::RequestObserver PromptRun::requestObserver(
    const QString &context, const QString &action, KeyFeedback::Ticket pressTicket)
{
    auto tickets = std::make_shared<WindowTickets>();
    tickets->press = pressTicket;
    QPointer<PromptRun> guard(this);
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
        if (ticket != 0 && !guard->hostGone())
            qInfo("%s",
                outcome == RequestOutcome::Answered     ? "The answer came"
                    : outcome == RequestOutcome::Failed ? "The request failed"
                                                        : "The request was stopped");
        guard->m_stops.remove(ticket);
        guard->m_feedback.end(ticket, outcome);
    };
    return observer;
}

// The clipboard's text where no chord can be sent may be anything copied at any time (a password
// an hour ago): it goes out only after the user has seen it, unless the user chose otherwise.
bool PromptRun::needsCheck(const SelectedText &captured) const
{
    return captured.origin == SelectedText::Origin::Clipboard && m_plugin.checksClipboard();
}

// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/ButtonRecord.h"
#include "plugin/ClipboardTurns.h"
#include "plugin/FocusedWindow.h"
#include "plugin/KeyFeedback.h"
#include "plugin/PluginUi.h"
#include "plugin/PromptTemplate.h"
#include "plugin/SelectedText.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QNetworkAccessManager;

// A prompt key's run, from its press to a window or to an answer put where the selection was: the
// capture of the selection, the prompt sent, the window opened or the paste asked for, and the
// key's busy look until its requests end. A busy key pressed again stops them.
class PromptRun final : public QObject
{
    Q_OBJECT

public:
    // What a run reads of the plugin around it, each time it needs it.
    struct Plugin
    {
        // The settings the requests of a key's window send with: read when each is sent.
        std::function<PluginUi::SettingsProvider(const QString &context)> settings;
        // Calls run once the keychain has answered; read: it gave the secrets the requests need.
        std::function<void(const std::function<void(bool read)> &run)> whenSecretsRead;
        // Where no copy chord can be sent, the clipboard's text goes out only once the user has seen it.
        std::function<bool()> checksClipboard;
        // The host has gone or the program ends: a run still finishing opens nothing.
        std::function<bool()> hostGone;
    };

    // The clipboard's turns as a run uses them.
    struct Clipboard
    {
        std::function<void(const ClipboardTurns::Captured &done)> capture;
        std::function<void(const ClipboardTurns::Paste &paste)> paste;
        // A window must leave the keyboard focus where it is.
        std::function<bool()> isBusy;

        static Clipboard of(ClipboardTurns &turns);
    };
    // Which window has the keyboard focus: the system's.
    struct Focus
    {
        std::function<std::uint64_t()> current = &FocusedWindow::current;
        std::function<QString(std::uint64_t window)> applicationName = &FocusedWindow::applicationName;
    };

    // Warm-ups go through network, which the windows share.
    PromptRun(PluginUi &ui, KeyFeedback &feedback, QNetworkAccessManager &network, Plugin plugin, Clipboard clipboard,
        Focus focus);

    // A key is down: the connection, and the window of a key whose answer opens in one, are made
    // ready for its release. A key that puts its answer in place asks for a window only when the
    // answer cannot go there, and that window shows its conversation: it is built then.
    void prepareRelease(const QString &context, const ButtonRecord &record);
    void openFreePrompt(const QString &context, const QString &action);
    // A key that shows busy stops what it shows when pressed again; false when it shows nothing.
    bool stopKey(const QString &context);
    void runPrompt(const QString &context, const ButtonRecord &record, bool inMultiAction);

signals:
    // For the host's log.
    void logMessage(const QString &message);

private:
    using PasteKind = ClipboardTurns::PasteKind;
    using PasteResult = ClipboardTurns::PasteResult;

    // A prompt key's press, from the key to its capture.
    struct Press
    {
        ButtonRecord record;
        PromptTemplate prompt;
        QString app;
        QString context;
        KeyFeedback::Ticket ticket;
        std::uint64_t focus;
        bool inMultiAction;
    };

    void answerCapture(const Press &press, const SelectedText &captured);
    void secretsNotRead(KeyFeedback::Ticket ticket);
    // Shows the requests of what the UI opened for a key on that key; the first may be the one
    // the press already shows.
    PluginUi::RequestObserver requestObserver(
        const QString &context, const QString &action, KeyFeedback::Ticket pressTicket = 0);
    void sendToPlace(const QString &context, const QString &text, const SelectedText &captured, PasteKind kind,
        const PluginUi::RequestObserver &requests, KeyFeedback::Ticket ticket, std::uint64_t focus, bool inMultiAction);
    PluginUi::SelectionSource selectionSource(
        const SelectedText &captured, const ButtonRecord &record, std::uint64_t focus);
    PluginUi::AnswerPlacer placer(std::uint64_t focus, const QString &selection);
    static QString whyNotPlaced(PasteResult result);
    void sendWithoutCapture(const QString &context, const PromptTemplate &prompt, const QString &app,
        ButtonRecord::AfterAnswer after, KeyFeedback::Ticket ticket, std::uint64_t focus, bool inMultiAction);
    void placeAnswer(const QString &context, const QString &text, PasteKind kind,
        const PluginUi::RequestObserver &requests, std::uint64_t focus, const std::optional<QString> &selection,
        bool inMultiAction);
    static PasteKind pasteKind(ButtonRecord::AfterAnswer after);
    static PromptTemplate::Values valuesNow(const QString &app);
    bool needsCheck(const SelectedText &captured) const;
    PluginUi::SettingsProvider settingsProvider(const QString &context) const { return m_plugin.settings(context); }
    bool hostGone() const { return m_plugin.hostGone(); }

    PluginUi &m_ui;
    KeyFeedback &m_feedback;
    QNetworkAccessManager &m_network;
    Plugin m_plugin;
    Clipboard m_clipboard;
    Focus m_focus;
    // How to stop each request under way that a key shows, by its ticket.
    QHash<KeyFeedback::Ticket, PluginUi::Stop> m_stops;
};

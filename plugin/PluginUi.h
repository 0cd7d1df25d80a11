// SPDX-License-Identifier: MIT
#pragma once

#include "api/RequestOutcome.h"
#include "api/ServiceSettings.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Conversation;

// What the plugin logic asks of the user interface. The program answers with the prompt window
// and a message box; the plugin itself builds no widget, so it runs without a GUI platform.
class PluginUi
{
public:
    // Returns the service settings of the moment for one key: a window asks each time it sends
    // a prompt, so a change on a settings page applies to the windows already open.
    using SettingsProvider = std::function<ServiceSettings()>;

    // Gives up one request: what it shows says "Stopped.", and it finishes as abandoned before
    // this returns. Does nothing once the request has ended.
    using Stop = std::function<void()>;
    // Told of every request that what the UI opened for a key sends: started when it goes out,
    // with the way to stop it, then finished exactly once, with how it ended. The key shows both.
    struct RequestObserver
    {
        std::function<void(const Stop &stop)> started;
        std::function<void(RequestOutcome)> finished;
    };

    // Where a window puts its answer in the application the selection was copied from.
    enum class Placement {
        Replace, // over the selection
        InsertAfter, // after it, on a line of its own
    };
    // Hears an empty text once the answer is in place, else why it is not, for the user.
    using PlacementDone = std::function<void(const QString &whyNot)>;
    using AnswerPlacer = std::function<void(const QString &answer, Placement placement, const PlacementDone &done)>;

    // What a window opened on a selection copied from another application knows of it. Without
    // a placer (the text came from elsewhere) the window offers no way back.
    struct SelectionSource
    {
        QString text;
        AnswerPlacer place;
        // "Review, then replace": Replace selection is the default button.
        bool reviewFirst = false;
        // The answer opens as changes against the selection (a review, a proofread).
        bool changesFirst = false;
    };

    virtual ~PluginUi() = default;

    // The windows open without taking the keyboard focus, which a capture may still need for
    // the application the user works in; bringForward gives it to them.

    // A window in which the user types a prompt and sends it.
    virtual void openFreePrompt(const SettingsProvider &settings, const RequestObserver &requests) = 0;
    // A window holding promptText that sends it at once; source tells of the selection it holds.
    virtual void openPrompt(const QString &promptText, const SettingsProvider &settings,
        const RequestObserver &requests, const SelectionSource &source)
        = 0;
    // A window holding promptText, not sent: nothing was selected, so the user types or pastes
    // the text at caretAt (where the prompt puts the selection) and sends it.
    virtual void openPromptWithoutSelection(
        const QString &promptText, qsizetype caretAt, const SettingsProvider &settings, const RequestObserver &requests)
        = 0;
    // A window holding promptText, not sent: no copy chord can be sent on this system, so the text
    // after the prompt is the clipboard's, which the user checks before sending it.
    virtual void openPromptToCheck(
        const QString &promptText, const SettingsProvider &settings, const RequestObserver &requests)
        = 0;
    // Whether a window that opens after all takes the keyboard focus: not while a multi-action's
    // later steps may be typing into another application.
    enum class WindowFocus {
        Take,
        Leave,
    };

    // A window for a conversation the plugin ran without one (its answer was not put in place,
    // or its request failed), showing it as it ended: the prompt, the answer or the error. The
    // requests it sends from now on go to requests. With Take it comes forward with the keyboard
    // focus; with Leave it shows without it, and bringForward leaves it where it is.
    virtual void openConversation(std::unique_ptr<Conversation> conversation, const SettingsProvider &settings,
        const RequestObserver &requests, WindowFocus focus)
        = 0;
    // Raises the windows opened since the last call and gives the newest the keyboard focus.
    virtual void bringForward() = 0;
    // A key is down: a window will most likely be asked for at its release. Building it now, in
    // the press's tenth of a second, lets it open (and its request leave) at once then.
    virtual void prepareWindow() = 0;
    // When a window of this program has the keyboard focus, the text selected in it (empty when
    // none is); nothing when the focus is elsewhere. A copy chord sent to a window of ours would
    // be held back as this process's own input while the capture waits.
    virtual std::optional<QString> focusedWindowSelection() = 0;
    // Tells the user why a key did nothing.
    virtual void showMessage(const QString &text) = 0;
};

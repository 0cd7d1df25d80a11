// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/SelectedText.h"

#include <QString>

#include <cstdint>
#include <functional>

class QObject;

namespace QuillvaneUtils {

// The longest a capture waits for the foreground application's copy. An idle application copies
// within a few milliseconds, a busy one (or one on a busy machine) may take well over 100.
constexpr int kCopyWaitMs = 300;

// How long after the chord a change the focused application makes to the clipboard still counts
// as the chord's copy: one that came too late for the capture, or one made again. What the
// clipboard held before goes back over it; another application's change stays.
constexpr int kLateCopyMs = 1000;

// Returns the text selected in the foreground application. On X11 that is its PRIMARY selection
// where it is current (no chord, the clipboard untouched); a terminal gets no chord at all.
// Otherwise it makes the application copy its selection (Ctrl+C) and returns the copied text.
// Only a change made by the application the chord went to is its copy. When the copy changed the
// clipboard, whatever the clipboard held before is put back; when it changed nothing, or another
// application changed it (or the system cannot say which), nothing was selected: the result is
// empty, and the clipboard is left as it is. Either way a copy of the focused application
// landing later (up to kLateCopyMs after the chord) is undone.
// Only a change made after the chord counts: one the system reported earlier is handled first.
// Where no chord can be sent, the result is the clipboard's text.
// It waits for the copy with an event loop of its own (up to kCopyWaitMs), so it is never called
// from inside a host event's handler: CaptureQueue runs it once that handler has returned.
SelectedText copySelectedText();

// Calls then once no late copy of the last capture can land any more and a password manager's
// content is back whole: at once, or when the watch after that capture ends (kLateCopyMs after its
// chord) or that content is back. Not at all if context goes first.
void afterLateCopies(QObject *context, std::function<void()> then);

// How long a paste keeps the answer on the clipboard after the target application last took it,
// and how long it waits at the longest for that application to take it at all (a busy editor or
// a remote-desktop window handles the chord late).
constexpr int kPasteSettleMs = 250;
constexpr int kPasteLimitMs = 5000;

// How a paste ended.
enum class PasteOutcome {
    Pasted, // the target application took the text
    NotTaken, // it did not within kPasteLimitMs, or another application copied first
    NoChord, // this session cannot send keys: no chord went out
};

// Where a paste puts its text: in place of the selection, or after it (the selection is collapsed
// to its end first, and stays).
enum class PastePlace {
    OverSelection,
    AfterSelection,
};

// Makes the foreground application paste text (Ctrl+V) through the clipboard, then puts back
// whatever the clipboard held before, as the capture does. target names the window the chord
// goes to (FocusedWindow::current): only a read by its application counts as the paste, not one
// by a clipboard manager. It returns at once; the clipboard holds the text until that
// application has taken it, or until it clearly will not, and done hears which.
void pasteText(const QString &text, std::uint64_t target, std::function<void(PasteOutcome)> done,
    PastePlace place = PastePlace::OverSelection);

// Puts text on the clipboard for good, as the user's own copy: it stays there.
void copyText(const QString &text);

} // namespace QuillvaneUtils

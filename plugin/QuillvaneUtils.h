// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/SelectedText.h"

#include <QString>

#include <functional>

class QObject;

namespace QuillvaneUtils {

// The longest a capture waits for the foreground application's copy. An idle application copies
// within a few milliseconds, a busy one (or one on a busy machine) may take well over 100.
constexpr int kCopyWaitMs = 300;

// How long after the chord a change another application makes to the clipboard still counts as
// the chord's copy: one that came too late for the capture, or one made again (a clipboard
// manager taking over what was copied). What the clipboard held before goes back over it.
constexpr int kLateCopyMs = 1000;

// Makes the foreground application copy its selection (Ctrl+C) and returns the copied text.
// When the copy changed the clipboard, whatever the clipboard held before is put back; when it
// changed nothing, nothing was selected: the result is empty, and the clipboard, never read, is
// left as it is. Either way a copy landing later (up to kLateCopyMs after the chord) is undone.
// Only a change made after the chord counts: one the system reported earlier is handled first.
// Where no chord can be sent, the result is the clipboard's text.
// It waits for the copy with an event loop of its own (up to kCopyWaitMs), so it is never called
// from inside a host event's handler: CaptureQueue runs it once that handler has returned.
SelectedText copySelectedText();

// Calls then once no late copy of the last capture can land any more: at once, or when the watch
// after that capture ends (kLateCopyMs after its chord). Not at all if context goes first.
void afterLateCopies(QObject *context, std::function<void()> then);

// How long a paste keeps the answer on the clipboard after an application last took it, and
// at the longest when none takes it.
constexpr int kPasteSettleMs = 250;
constexpr int kPasteLimitMs = 1500;

// Makes the foreground application paste text (Ctrl+V) through the clipboard, then puts back
// whatever the clipboard held before, as the capture does. It returns at once: the clipboard
// goes back once the application has taken the text, and then done hears whether a paste chord
// went out at all (where none can, the clipboard is put back at once).
void pasteText(const QString &text, std::function<void(bool pasted)> done);

} // namespace QuillvaneUtils

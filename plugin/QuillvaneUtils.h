// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/SelectedText.h"

#include <QString>

#include <functional>

namespace QuillvaneUtils {

// The longest a capture waits for the foreground application's copy.
constexpr int kCopyWaitMs = 100;

// Makes the foreground application copy its selection (Ctrl+C) and returns the copied text.
// When the copy changed the clipboard, whatever the clipboard held before is put back; when it
// changed nothing, nothing was selected: the result is empty, and the clipboard, never read, is
// left as it is. Where no chord can be sent, the result is the clipboard's text.
// It waits for the copy with an event loop of its own (up to 100 ms), so it is never called
// from inside a host event's handler: CaptureQueue runs it once that handler has returned.
SelectedText copySelectedText();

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

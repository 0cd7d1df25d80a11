// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <functional>

namespace QuillvaneUtils {

// The longest a capture waits for the foreground application's copy.
constexpr int kCopyWaitMs = 100;

// Makes the foreground application copy its selection (Ctrl+C), returns the copied text
// and puts back whatever the clipboard held before. It waits for the copy with an event loop
// of its own (up to 100 ms), so it is never called from inside a host event's handler:
// CaptureQueue runs it once that handler has returned.
QString copySelectedText();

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

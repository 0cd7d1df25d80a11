// SPDX-License-Identifier: MIT
#pragma once

// How the copy and paste chords reach the foreground application. One source file per system
// implements them; CMake picks the file. Waiting for the copy or the paste is the caller's
// business, the same everywhere.
namespace CopyChord {

// Whether this session offers a way to inject keys (a capture that cannot send the chord reads
// the clipboard as it is and needs nothing saved).
bool isAvailable();

// Why no chord can be sent in this session, in a few words for the log; empty where one can.
const char *unavailableReason();

// Presses Ctrl, presses C, releases C, releases Ctrl, for whatever window has the keyboard focus.
// Returns false when this session offers no way to inject keys; then nothing was sent.
bool inject();

// The same with V: the focused window pastes what the clipboard holds.
bool injectPaste();

// One press of the Right arrow: text fields of every toolkit (and browsers, word processors)
// collapse a selection to its end with it, where End would jump to the end of the line.
bool injectSelectionEnd();

// Brings in every notice the system has sent this process so far (a clipboard change among them),
// so that the event loop delivers it now, before a chord, and it cannot pass for the chord's copy.
void catchUpWithNotices();

} // namespace CopyChord

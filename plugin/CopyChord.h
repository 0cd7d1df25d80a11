// SPDX-License-Identifier: MIT
#pragma once

class QClipboard;

// How the copy chord reaches the foreground application. One source file per system implements
// it; CMake picks the file.
namespace CopyChord {

// Presses Ctrl, presses C, releases C, releases Ctrl, for whatever window has the keyboard focus.
// Returns false when this session offers no way to inject keys; then nothing was sent.
bool inject();

// Gives the foreground application up to timeoutMs to put its copy on the clipboard.
void waitForCopy(QClipboard *clipboard, int timeoutMs);

} // namespace CopyChord

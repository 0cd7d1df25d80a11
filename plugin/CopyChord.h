// SPDX-License-Identifier: MIT
#pragma once

// How the copy chord reaches the foreground application. One source file per system implements
// it; CMake picks the file. Waiting for the copy is the caller's business, the same everywhere.
namespace CopyChord {

// Presses Ctrl, presses C, releases C, releases Ctrl, for whatever window has the keyboard focus.
// Returns false when this session offers no way to inject keys; then nothing was sent.
bool inject();

} // namespace CopyChord

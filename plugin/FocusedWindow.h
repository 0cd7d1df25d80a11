// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <cstdint>

// Which window has the keyboard focus, to tell whether the user has moved to another one. One
// source file per system implements it; CMake picks the file.
namespace FocusedWindow {

// An identifier of the focused top-level window, only ever compared with another one; 0 where
// the session does not say (offscreen, Wayland).
std::uint64_t current();

// Asks the system to bring window (as current gave it) to the front with the keyboard focus. The
// system may take a moment, or refuse: the caller watches current. False when the window is gone,
// or where this session cannot say (then nothing was asked).
bool activate(std::uint64_t window);

// The name of the application a window of current() belongs to: its WM_CLASS on X11, its
// executable's file name on Windows; empty where the session does not say.
QString applicationName(std::uint64_t window);

// The kind of window a window of current() is, as the system names it: its WM_CLASS class on X11,
// its window class on Windows; empty where the session does not say.
QString windowClass(std::uint64_t window);

} // namespace FocusedWindow

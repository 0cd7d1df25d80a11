// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Whose is the clipboard's content: that of the application the copy chord went to, or another
// one's (a password manager clearing its password, another program copying meanwhile). One source
// file per system implements it; CMake picks the file.
namespace ClipboardOwner {

enum class Verdict {
    FocusedApplication, // the application of the window owns it
    OtherApplication, // another one does, or no one (the clipboard was cleared)
    CannotTell, // the system does not say (no owner information, no focused window)
};

// Who owns the clipboard now, against the application that window (as FocusedWindow::current
// gave it) belongs to.
Verdict against(std::uint64_t window);

} // namespace ClipboardOwner

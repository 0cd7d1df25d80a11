// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Who reads the clipboard this process offers during a paste: the application the paste chord
// went to, or another one. Clipboard managers and clipboard histories read every new content at
// once, before any paste; only the target's read means the answer has been pasted. One source
// file per system implements it; CMake picks the file.
namespace PasteReader {

// From now on, tells the target's reads from the others'. target names the window that had the
// focus when the paste was asked for, as FocusedWindow::current gave it.
void watch(std::uint64_t target);

// Ends what watch began.
void stop();

// Asked while this process hands out the content of its clipboard: whether the application
// reading it is the target. inProcess says that the text was asked for as a text widget of this
// process asks for it, as pasting into one of the plugin's own windows does; where that also
// serves other applications (Windows) the system's word decides. Where the system does not say
// who reads, every reader is.
bool targetIsReading(bool inProcess);

} // namespace PasteReader

// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// X11 applications put what the user selects on the PRIMARY selection as it is selected: reading
// it needs no chord and leaves the clipboard alone. One source file per system implements it
// (where there is no such selection, it never answers); CMake picks the file.
namespace PrimarySelection {

// Whether a PRIMARY selection whose age cannot be told is taken. GTK drops PRIMARY as its
// selection empties, but Qt, Chromium and xterm keep it after a click has cleared the selection;
// the age shows that only where the application says when the user last acted in its window.
enum class Unsure {
    Refuse,
    Take,
};

// The text window's application has selected, when PRIMARY is that application's, holds text and
// was taken at or after the user's last key press or click in that window; none otherwise.
std::optional<QString> textOf(std::uint64_t window, Unsure unsure);

} // namespace PrimarySelection

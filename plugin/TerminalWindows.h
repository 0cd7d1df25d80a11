// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Terminals take Ctrl+C for an interrupt, not a copy: a copy chord there ends the job running in
// the foreground. They are known by the class the windowing system reports for the focused window
// (FocusedWindow::windowClass).
namespace TerminalWindows {

bool isTerminal(const QString &windowClass);

} // namespace TerminalWindows

// SPDX-License-Identifier: MIT
#include "plugin/FocusedWindow.h"

#include <windows.h>

namespace FocusedWindow {

// The window that receives typed keys belongs to the foreground window's thread.
std::uint64_t current()
{
    return reinterpret_cast<std::uintptr_t>(GetForegroundWindow());
}

} // namespace FocusedWindow

// SPDX-License-Identifier: MIT
#include "plugin/FocusedWindow.h"

#include <windows.h>

namespace FocusedWindow {

// The window that receives typed keys belongs to the foreground window's thread.
std::uint64_t current()
{
    return reinterpret_cast<std::uintptr_t>(GetForegroundWindow());
}

// The foreground window may pass the foreground on, and a click in a window of ours has just
// made this process the foreground one.
bool activate(std::uint64_t window)
{
    const HWND handle = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
    if (!handle || !IsWindow(handle))
        return false;
    if (IsIconic(handle))
        ShowWindow(handle, SW_RESTORE);
    SetForegroundWindow(handle);
    return true;
}

} // namespace FocusedWindow

// SPDX-License-Identifier: MIT
#include "plugin/ClipboardOwner.h"

#include <windows.h>

namespace ClipboardOwner {

namespace {

DWORD processOf(HWND window)
{
    DWORD process = 0;
    return window && GetWindowThreadProcessId(window, &process) ? process : 0;
}

struct ChildSearch
{
    DWORD process;
    bool found;
};

BOOL CALLBACK findChildOf(HWND child, LPARAM search)
{
    auto *wanted = reinterpret_cast<ChildSearch *>(search);
    wanted->found = processOf(child) == wanted->process;
    return !wanted->found;
}

// A store app's window is a frame of ApplicationFrameHost holding the app's own window, which
// belongs to the app's process: that process is the application in front as well.
bool ownsAChildOf(HWND window, DWORD process)
{
    ChildSearch search{process, false};
    EnumChildWindows(window, findChildOf, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace

// The owner is the window named when the clipboard was opened for the copy. One opened with none
// leaves no owner, and whoever emptied it so cannot be named.
Verdict against(std::uint64_t window)
{
    const HWND focused = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
    const DWORD focusedProcess = processOf(focused);
    if (focusedProcess == 0)
        return Verdict::CannotTell;
    const DWORD ownerProcess = processOf(GetClipboardOwner());
    if (ownerProcess == 0)
        return Verdict::CannotTell;
    return ownerProcess == focusedProcess || ownsAChildOf(focused, ownerProcess) ? Verdict::FocusedApplication
                                                                                 : Verdict::OtherApplication;
}

} // namespace ClipboardOwner

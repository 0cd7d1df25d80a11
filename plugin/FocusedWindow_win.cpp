// SPDX-License-Identifier: MIT
#include "plugin/FocusedWindow.h"

#include <QFileInfo>

#include <windows.h>

#include <iterator>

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

// Limited rights are enough for the image name, also of another user's or an elevated process.
QString applicationName(std::uint64_t window)
{
    DWORD processId = 0;
    if (window == 0
        || !GetWindowThreadProcessId(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)), &processId)
        || processId == 0)
        return {};
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return {};
    wchar_t path[MAX_PATH * 4];
    DWORD length = DWORD(std::size(path));
    const bool named = QueryFullProcessImageNameW(process, 0, path, &length);
    CloseHandle(process);
    if (!named)
        return {};
    return QFileInfo(QString::fromWCharArray(path, int(length))).fileName();
}

QString windowClass(std::uint64_t window)
{
    wchar_t name[256];
    const int length
        = window == 0 ? 0 : GetClassNameW(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)), name, 256);
    return length > 0 ? QString::fromWCharArray(name, length) : QString();
}

} // namespace FocusedWindow

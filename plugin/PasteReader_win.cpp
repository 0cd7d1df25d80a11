// SPDX-License-Identifier: MIT
#include "plugin/PasteReader.h"

#include <windows.h>

namespace PasteReader {

namespace {

// The process of the window that had the focus; 0 while nothing is watched.
DWORD s_target = 0;

DWORD processOf(HWND window)
{
    DWORD process = 0;
    if (window)
        GetWindowThreadProcessId(window, &process);
    return process;
}

} // namespace

void watch(std::uint64_t target)
{
    s_target = processOf(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(target)));
}

void stop()
{
    s_target = 0;
}

// Content is handed out while the reader holds the clipboard open (a delayed rendering): the
// window it opened the clipboard with names its process. One opened without a window says nothing,
// nor does a read of this process's own, which opens nothing. Qt renders text for other processes
// through QMimeData::text() too, so how it is asked says nothing here.
bool targetIsReading(bool)
{
    const DWORD reader = processOf(GetOpenClipboardWindow());
    return s_target == 0 || reader == 0 || reader == s_target;
}

} // namespace PasteReader

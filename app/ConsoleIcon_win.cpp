// SPDX-License-Identifier: MIT
#include "app/ConsoleIcon.h"

#include <windows.h>

void setConsoleIcon()
{
    // The executable's only icon group is IDI_ICON1, the first resource identifier rc assigns.
    HICON icon = LoadIconW(GetModuleHandleW(nullptr), L"IDI_ICON1");
    SendMessageW(GetConsoleWindow(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

// SPDX-License-Identifier: MIT
#include "plugin/CopyChord.h"

#include <windows.h>

namespace CopyChord {

bool inject()
{
    // Virtual keys without scan codes: the system delivers them to the focused window as if typed.
    constexpr BYTE kKeyC = 0x43;
    keybd_event(VK_CONTROL, 0, 0, 0);
    keybd_event(kKeyC, 0, 0, 0);
    keybd_event(kKeyC, 0, KEYEVENTF_KEYUP, 0);
    keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
    return true;
}

} // namespace CopyChord

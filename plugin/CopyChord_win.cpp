// SPDX-License-Identifier: MIT
#include "plugin/CopyChord.h"

#include <windows.h>

namespace CopyChord {

namespace {

// Virtual keys without scan codes: the system delivers them to the focused window as if typed.
void injectControlChord(BYTE key)
{
    keybd_event(VK_CONTROL, 0, 0, 0);
    keybd_event(key, 0, 0, 0);
    keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
    keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
}

} // namespace

bool isAvailable()
{
    return true;
}

const char *unavailableReason()
{
    return "";
}

bool inject()
{
    constexpr BYTE kKeyC = 0x43;
    injectControlChord(kKeyC);
    return true;
}

bool injectPaste()
{
    constexpr BYTE kKeyV = 0x56;
    injectControlChord(kKeyV);
    return true;
}

// An arrow key is an extended key: without the flag it would be the keypad's 6 with Num Lock on.
bool injectSelectionEnd()
{
    keybd_event(VK_RIGHT, 0, KEYEVENTF_EXTENDEDKEY, 0);
    keybd_event(VK_RIGHT, 0, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
    return true;
}

// WM_CLIPBOARDUPDATE is posted to the thread's queue as the change happens: it is in already.
void catchUpWithNotices() { }

} // namespace CopyChord

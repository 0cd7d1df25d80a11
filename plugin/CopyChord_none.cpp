// SPDX-License-Identifier: MIT
#include "plugin/CopyChord.h"

namespace CopyChord {

bool isAvailable()
{
    return false;
}

const char *unavailableReason()
{
    return "this build has no way to send keys on this system";
}

bool inject()
{
    return false;
}

bool injectPaste()
{
    return false;
}

bool injectSelectionEnd()
{
    return false;
}

void catchUpWithNotices() { }

} // namespace CopyChord

// SPDX-License-Identifier: MIT
#include "plugin/CopyChord.h"

namespace CopyChord {

bool isAvailable()
{
    return false;
}

bool inject()
{
    return false;
}

bool injectPaste()
{
    return false;
}

void catchUpWithNotices() { }

} // namespace CopyChord

// SPDX-License-Identifier: MIT
#include "plugin/CopyChord.h"

namespace CopyChord {

bool inject()
{
    return false;
}

bool injectPaste()
{
    return false;
}

} // namespace CopyChord

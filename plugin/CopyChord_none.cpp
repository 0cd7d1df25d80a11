// SPDX-License-Identifier: MIT
#include "plugin/CopyChord.h"

namespace CopyChord {

bool inject()
{
    return false;
}

} // namespace CopyChord

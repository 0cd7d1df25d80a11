// SPDX-License-Identifier: MIT
#include "plugin/ClipboardImages.h"

namespace ClipboardImages {

bool onlyDecoded()
{
    return false;
}

} // namespace ClipboardImages

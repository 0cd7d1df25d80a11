// SPDX-License-Identifier: MIT
#include "plugin/ClipboardImages.h"

namespace ClipboardImages {

// CF_BITMAP and CF_DIB have no MIME type: Qt names them application/x-qt-image.
bool onlyDecoded()
{
    return true;
}

} // namespace ClipboardImages

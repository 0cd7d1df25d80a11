// SPDX-License-Identifier: MIT
// Placeholder: the capture is implemented on its own branch.
#include "plugin/QuillvaneUtils.h"

namespace QuillvaneUtils {

QString copySelectedText()
{
    return {};
}

} // namespace QuillvaneUtils

// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace QuillvaneUtils {

// Makes the foreground application copy its selection (Ctrl+C), returns the copied text
// and puts back whatever the clipboard held before.
QString copySelectedText();

} // namespace QuillvaneUtils

// SPDX-License-Identifier: MIT
#include "plugin/FocusedWindow.h"

namespace FocusedWindow {

// Answers every query with zero, false or an empty string, so callers find no window to use.
std::uint64_t current()
{
    return 0;
}

bool activate(std::uint64_t)
{
    return false;
}

QString applicationName(std::uint64_t)
{
    return {};
}

QString windowClass(std::uint64_t)
{
    return {};
}

} // namespace FocusedWindow

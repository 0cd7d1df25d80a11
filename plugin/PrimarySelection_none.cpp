// SPDX-License-Identifier: MIT
#include "plugin/PrimarySelection.h"

namespace PrimarySelection {

std::optional<QString> textOf(std::uint64_t, Unsure)
{
    return std::nullopt;
}

} // namespace PrimarySelection

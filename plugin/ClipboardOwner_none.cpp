// SPDX-License-Identifier: MIT
#include "plugin/ClipboardOwner.h"

namespace ClipboardOwner {

Verdict against(std::uint64_t)
{
    return Verdict::CannotTell;
}

} // namespace ClipboardOwner

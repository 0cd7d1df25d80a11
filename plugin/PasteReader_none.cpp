// SPDX-License-Identifier: MIT
#include "plugin/PasteReader.h"

namespace PasteReader {

void watch(std::uint64_t) { }

void stop() { }

bool targetIsReading(bool)
{
    return true;
}

} // namespace PasteReader

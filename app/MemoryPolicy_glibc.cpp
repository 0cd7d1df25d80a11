// SPDX-License-Identifier: MIT
#include "app/MemoryPolicy.h"

#include <malloc.h>

namespace {

// A screenshot on the clipboard passes through the plugin as a block of tens of megabytes.
constexpr int kOwnMappingBytes = 1024 * 1024;

} // namespace

// glibc serves large blocks with mappings of their own, returned to the system when freed, but
// after each such free it raises the size that counts as large: the next screenshot then comes
// from the heap, whose freed middle is never returned, and the plugin, running for days, keeps
// one screenshot's worth more than it holds. A fixed threshold keeps every large block a mapping.
void setMemoryPolicy()
{
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
}

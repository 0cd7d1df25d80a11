// SPDX-License-Identifier: MIT
#pragma once

// Makes memory freed after a large message go back to the system where the allocator would
// keep it. glibc raises its mmap threshold after a large block is freed, so the next blocks of
// that size come from the heap, which it then does not trim: one huge host frame would leave
// megabytes resident for the rest of a run that lasts months. Elsewhere a no-op.
void releaseLargeBlocksToSystem();

// SPDX-License-Identifier: MIT
#include "app/MemoryRelease.h"

#include <malloc.h>

void releaseLargeBlocksToSystem()
{
    // Setting the threshold explicitly also turns off glibc's raising of it (and of the trim
    // threshold). 128 KiB is glibc's own starting value.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

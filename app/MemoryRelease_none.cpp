// SPDX-License-Identifier: MIT
#include "app/MemoryRelease.h"

void releaseLargeBlocksToSystem() { }

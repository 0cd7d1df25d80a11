// SPDX-License-Identifier: MIT
#pragma once

// Sets how the C library's allocator treats the program's memory; called first thing in main.
// Where there is nothing to set, a no-op.
void setMemoryPolicy();

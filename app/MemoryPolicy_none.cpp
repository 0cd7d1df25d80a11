// SPDX-License-Identifier: MIT
#include "app/MemoryPolicy.h"

void setMemoryPolicy() { }

// SPDX-License-Identifier: MIT
#include "app/ConsoleIcon.h"

void setConsoleIcon() { }

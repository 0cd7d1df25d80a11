// SPDX-License-Identifier: MIT
#pragma once

// Gives the console window the program's icon where the system has one; elsewhere a no-op.
void setConsoleIcon();

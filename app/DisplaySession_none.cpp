// SPDX-License-Identifier: MIT
#include "app/DisplaySession.h"

// Both functions are empty, leaving the environment and the log untouched.
void preferX11Display() { }

void logMissingX11Display() { }

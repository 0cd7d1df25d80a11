// SPDX-License-Identifier: MIT
#include "TerminationSignals.h"

void quitOnTerminationSignals() { }

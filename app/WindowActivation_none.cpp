// SPDX-License-Identifier: MIT
#include "app/WindowActivation.h"

void letWindowsTakeTheFocus() { }

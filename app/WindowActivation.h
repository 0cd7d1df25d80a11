// SPDX-License-Identifier: MIT
#pragma once

// A window opened from a key press must take the keyboard focus, though the plugin is a background
// process: on Windows it asks Qt to attach to the foreground window's input while it activates a
// window, which the system otherwise refuses (the taskbar entry would only flash). Elsewhere a
// no-op. Call once the application object exists.
void letWindowsTakeTheFocus();

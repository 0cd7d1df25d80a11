// SPDX-License-Identifier: MIT
#pragma once

// The display the plugin runs on decides whether it can send keys to other applications (the
// copy and paste chords): X11 lets it, Wayland does not. Elsewhere both are no-ops.

// Before the application object exists: on a Wayland session that also offers an X display
// (XWayland), Qt runs on X, unless QT_QPA_PLATFORM chooses.
void preferX11Display();

// Once the application object exists: says once in the log when the plugin runs on Wayland with
// no X display, as in OpenDeck's Flatpak on a Wayland session.
void logMissingX11Display();

// SPDX-License-Identifier: MIT
#pragma once

// Xlib's own declaration, so that this header does not bring in Xlib's macros.
using Display = struct _XDisplay;
struct xcb_connection_t;

// The X connection Qt already holds, for the X11 platform files; they open none of their own.
namespace X11Display {

// The display Qt runs on; null on other platforms (offscreen, Wayland).
Display *ofQt();

// The same connection as libxcb's.
xcb_connection_t *connectionOfQt();

} // namespace X11Display

// SPDX-License-Identifier: MIT
#include "plugin/CopyChord.h"
#include "plugin/X11Display_x11.h"

// Xlib's macros (None, Bool, KeyPress...) collide with Qt's names, so it comes last.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace CopyChord {

namespace {

bool hasXTest(Display *display)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    return display && XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
}

bool hasKeys(Display *display, KeySym key)
{
    return XKeysymToKeycode(display, XK_Control_L) != 0 && XKeysymToKeycode(display, key) != 0;
}

// Ctrl held around one press of the key.
bool injectControlChord(KeySym key)
{
    Display *display = X11Display::ofQt();
    if (!hasXTest(display) || !hasKeys(display, key))
        return false;

    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode letter = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    XTestFakeKeyEvent(display, letter, True, CurrentTime);
    XTestFakeKeyEvent(display, letter, False, CurrentTime);
    XTestFakeKeyEvent(display, control, False, CurrentTime);
    XFlush(display);
    return true;
}

} // namespace

bool isAvailable()
{
    return *unavailableReason() == '\0';
}

// A native Wayland session (or Qt's offscreen platform) has no X display for Qt to share.
const char *unavailableReason()
{
    Display *display = X11Display::ofQt();
    if (!display)
        return "the session is not on X11, and keys can be sent only there";
    if (!hasXTest(display))
        return "the X server has no XTEST extension";
    if (!hasKeys(display, XK_c))
        return "the keyboard map has no Control or C key";
    return "";
}

bool inject()
{
    return injectControlChord(XK_c);
}

bool injectPaste()
{
    return injectControlChord(XK_v);
}

bool injectSelectionEnd()
{
    Display *display = X11Display::ofQt();
    if (!hasXTest(display))
        return false;
    const KeyCode right = XKeysymToKeycode(display, XK_Right);
    if (right == 0)
        return false;
    XTestFakeKeyEvent(display, right, True, CurrentTime);
    XTestFakeKeyEvent(display, right, False, CurrentTime);
    XFlush(display);
    return true;
}

// The server sends events before the reply to a request made after them: once the reply is in,
// so are they, and Qt's next round of event processing handles them.
void catchUpWithNotices()
{
    if (Display *display = X11Display::ofQt())
        XSync(display, False);
}

} // namespace CopyChord

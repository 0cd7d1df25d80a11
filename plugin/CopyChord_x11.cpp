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

// Ctrl held around one press of the key.
bool injectControlChord(KeySym key)
{
    Display *display = X11Display::ofQt();
    if (!hasXTest(display))
        return false;

    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode letter = XKeysymToKeycode(display, key);
    if (control == 0 || letter == 0)
        return false;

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
    return hasXTest(X11Display::ofQt());
}

bool inject()
{
    return injectControlChord(XK_c);
}

bool injectPaste()
{
    return injectControlChord(XK_v);
}

// The server sends events before the reply to a request made after them: once the reply is in,
// so are they, and Qt's next round of event processing handles them.
void catchUpWithNotices()
{
    if (Display *display = X11Display::ofQt())
        XSync(display, False);
}

} // namespace CopyChord

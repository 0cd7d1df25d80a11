// SPDX-License-Identifier: MIT
#include "plugin/CopyChord.h"

#include <QGuiApplication>

// Xlib's macros (None, Bool, KeyPress...) collide with Qt's names, so it comes last.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace CopyChord {

namespace {

// The display Qt runs on; null on other platforms (offscreen, Wayland), where nothing is injected.
Display *qtDisplay()
{
    if (!qGuiApp)
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

bool hasXTest(Display *display)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    return display && XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
}

// Ctrl held around one press of the key.
bool injectControlChord(KeySym key)
{
    Display *display = qtDisplay();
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
    return hasXTest(qtDisplay());
}

bool inject()
{
    return injectControlChord(XK_c);
}

bool injectPaste()
{
    return injectControlChord(XK_v);
}

} // namespace CopyChord

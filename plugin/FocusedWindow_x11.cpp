// SPDX-License-Identifier: MIT
#include "plugin/FocusedWindow.h"
#include "plugin/X11Display_x11.h"

// Xlib's macros (None, Bool, KeyPress...) collide with Qt's names, so it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace FocusedWindow {

namespace {

// The application window a window manager says it activated; 0 without one.
Window activeWindow(Display *display)
{
    const Atom property = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
    if (property == None)
        return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1, False, XA_WINDOW, &type, &format,
            &count, &remaining, &data)
        != Success)
        return 0;
    // Xlib hands 32-bit items over as longs.
    const Window window = data && type == XA_WINDOW && format == 32 && count == 1
        ? static_cast<Window>(*reinterpret_cast<unsigned long *>(data))
        : 0;
    if (data)
        XFree(data);
    return window;
}

int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

// Asked with errors held back: a window that has gone answers BadWindow.
bool exists(Display *display, Window window)
{
    XSync(display, False);
    const auto previous = XSetErrorHandler(ignoreErrors);
    XWindowAttributes attributes;
    const bool found = XGetWindowAttributes(display, window, &attributes) != 0;
    XSync(display, False);
    XSetErrorHandler(previous);
    return found;
}

// As a pager asks (source 2): window managers let pagers activate any window, where an
// application asking is held to their focus-stealing rules.
void askWindowManager(Display *display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// The class of window or of the nearest window above it that has one: the input focus may rest on
// an application's inner window, which carries none.
QString classOf(Display *display, Window window)
{
    while (window != 0) {
        XClassHint hint{nullptr, nullptr};
        if (XGetClassHint(display, window, &hint)) {
            const QString name = QString::fromLocal8Bit(hint.res_class ? hint.res_class : hint.res_name);
            XFree(hint.res_name);
            XFree(hint.res_class);
            if (!name.isEmpty())
                return name;
        }
        Window root = 0;
        Window parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return {};
        if (children)
            XFree(children);
        window = parent == root ? 0 : parent;
    }
    return {};
}

} // namespace

// A window manager moves the input focus among its frames and an application's inner windows,
// so the window it activated says more; without one (Xvfb), the input focus is that window.
std::uint64_t current()
{
    Display *display = X11Display::ofQt();
    if (!display)
        return 0;
    if (const Window active = activeWindow(display))
        return active;
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus(display, &focus, &revertTo);
    // PointerRoot: keys go to whichever window is under the pointer, none in particular.
    return focus == PointerRoot ? 0 : focus;
}

// Without a window manager (none keeps _NET_ACTIVE_WINDOW) the focus is set directly.
bool activate(std::uint64_t window)
{
    Display *display = X11Display::ofQt();
    if (!display || window == 0 || !exists(display, window))
        return false;
    if (activeWindow(display) != 0) {
        askWindowManager(display, window);
    } else {
        XRaiseWindow(display, window);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
    }
    XFlush(display);
    return true;
}

QString applicationName(std::uint64_t window)
{
    Display *display = X11Display::ofQt();
    if (!display || window == 0 || window == PointerRoot)
        return {};
    return classOf(display, static_cast<Window>(window));
}

// The application's name on X11 is its class already.
QString windowClass(std::uint64_t window)
{
    return applicationName(window);
}

} // namespace FocusedWindow

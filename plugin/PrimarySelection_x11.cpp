// SPDX-License-Identifier: MIT
#include "plugin/PrimarySelection.h"
#include "plugin/X11Display_x11.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtEndian>

// Xlib's macros (None, Bool, KeyPress...) collide with Qt's names, so it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace PrimarySelection {

namespace {

// Every X resource a client creates carries that client's base in the bits outside the mask the
// server gave it at connection: the selection's owner window and the focused window belong to one
// application when those bits are the same.
bool sameClient(Window a, Window b)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    const std::uint32_t mask = xcb_get_setup(x11->connection())->resource_id_mask;
    return (a & ~Window(mask)) == (b & ~Window(mask));
}

std::optional<std::uint32_t> cardinal(Display *display, Window window, const char *name, Atom type)
{
    const Atom property = XInternAtom(display, name, True);
    if (property == None)
        return std::nullopt;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    std::optional<std::uint32_t> value;
    if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actual, &format, &count, &remaining, &data)
            == Success
        && data && actual == type && format == 32 && count == 1)
        // Xlib hands 32-bit items over as longs.
        value = std::uint32_t(*reinterpret_cast<unsigned long *>(data));
    if (data)
        XFree(data);
    return value;
}

// X times are milliseconds that wrap around after 49 days.
bool notBefore(std::uint32_t time, std::uint32_t reference)
{
    return std::int32_t(time - reference) >= 0;
}

// The time of the user's last key press or click that the application noted on window, or on the
// nearest window above it that carries one (_NET_WM_USER_TIME, or on the window
// _NET_WM_USER_TIME_WINDOW names: GTK keeps it there).
std::optional<std::uint32_t> lastUserTime(Display *display, Window window)
{
    while (window != 0) {
        std::optional<std::uint32_t> time = cardinal(display, window, "_NET_WM_USER_TIME", XA_CARDINAL);
        if (const auto other = cardinal(display, window, "_NET_WM_USER_TIME_WINDOW", XA_WINDOW)) {
            const auto there = cardinal(display, Window(*other), "_NET_WM_USER_TIME", XA_CARDINAL);
            if (there && (!time || notBefore(*there, *time)))
                time = there;
        }
        if (time)
            return time;
        Window root = 0;
        Window parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return std::nullopt;
        if (children)
            XFree(children);
        window = parent == root ? 0 : parent;
    }
    return std::nullopt;
}

// The owner answers TIMESTAMP with the time it took the selection, as one 32-bit item.
std::optional<std::uint32_t> takenAt(const QMimeData &data)
{
    const QByteArray bytes = data.data(QStringLiteral("TIMESTAMP"));
    if (bytes.size() < 4)
        return std::nullopt;
    return qFromLittleEndian<std::uint32_t>(bytes.constData());
}

} // namespace

// Qt reads another application's selection with its own wait for the answer, which handles no
// events of this program meanwhile.
std::optional<QString> textOf(std::uint64_t window, Unsure unsure)
{
    Display *display = X11Display::ofQt();
    if (!display || window == 0)
        return std::nullopt;
    const Window owner = XGetSelectionOwner(display, XA_PRIMARY);
    if (owner == None || !sameClient(owner, Window(window)))
        return std::nullopt;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Selection);
    if (!data || !data->hasText())
        return std::nullopt;
    const std::optional<std::uint32_t> taken = takenAt(*data);
    const std::optional<std::uint32_t> acted = lastUserTime(display, Window(window));
    if (taken && acted ? !notBefore(*taken, *acted) : unsure == Unsure::Refuse)
        return std::nullopt;
    const QString text = data->text();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace PrimarySelection

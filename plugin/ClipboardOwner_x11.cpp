// SPDX-License-Identifier: MIT
#include "plugin/ClipboardOwner.h"
#include "plugin/X11Display_x11.h"

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace ClipboardOwner {

namespace {

template<typename Reply> using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_window_t clipboardOwner(xcb_connection_t *connection, bool &known)
{
    static const char name[] = "CLIPBOARD";
    ReplyPointer<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr), &std::free);
    if (!atom) {
        known = false;
        return XCB_NONE;
    }
    ReplyPointer<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    known = owner != nullptr;
    return owner ? owner->owner : xcb_window_t(XCB_NONE);
}

} // namespace

// Every X resource a client creates carries that client's base in the bits outside the mask the
// server gave it at connection, the same mask for every client: the owner window (toolkits own
// the clipboard with a hidden window of their own) and the focused window belong to the same
// application when those bits are the same. A window of the server itself (the root) names none.
Verdict against(std::uint64_t window)
{
    xcb_connection_t *connection = X11Display::connectionOfQt();
    if (!connection || window == 0)
        return Verdict::CannotTell;
    bool known = false;
    const xcb_window_t owner = clipboardOwner(connection, known);
    if (!known)
        return Verdict::CannotTell;
    if (owner == XCB_NONE)
        return Verdict::OtherApplication;
    const std::uint64_t clientBits = ~std::uint64_t(xcb_get_setup(connection)->resource_id_mask);
    const std::uint64_t client = window & clientBits;
    return client != 0 && (owner & clientBits) == client ? Verdict::FocusedApplication : Verdict::OtherApplication;
}

} // namespace ClipboardOwner

// SPDX-License-Identifier: MIT
#include "plugin/PasteReader.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace PasteReader {

namespace {

// Every X resource a client creates carries that client's base in the bits outside the mask the
// server gave it at connection: a reader's requestor window and the window that had the focus
// belong to the same application when those bits are the same.
class ClipboardRequests final : public QAbstractNativeEventFilter
{
public:
    ClipboardRequests(xcb_connection_t *connection, std::uint64_t target)
        : m_connection(connection)
        , m_mask(xcb_get_setup(connection)->resource_id_mask)
        , m_clipboard(internAtom("CLIPBOARD"))
        , m_targetClient(clientOf(target))
        , m_ownClient(xcb_get_setup(connection)->resource_id_base)
    {
    }

    // Qt answers a request the moment this filter lets it through, reading the content there and
    // then: the requestor noted here is the reader of that content, and of no later one.
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST)
            return false;
        const auto *request = static_cast<const xcb_selection_request_event_t *>(message);
        if (request->selection != m_clipboard)
            return false;
        m_requestor = request->requestor;
        QMetaObject::invokeMethod(
            qApp, [] { forget(); }, Qt::QueuedConnection);
        return false;
    }

    // A window of the server itself (none, the pointer root) names no application: then anyone
    // reading is taken for the target. This process's own reads, which Qt answers without the
    // server, count when the target is one of this process's windows. The requestor noted last may
    // be stale then: Qt delivers a key event after every X event that came with it, so a
    // clipboard manager's request can come between the paste chord and the paste it causes.
    bool targetIsReading(bool inProcess) const
    {
        const std::uint64_t reader = !inProcess && m_requestor != XCB_NONE ? clientOf(m_requestor) : m_ownClient;
        return m_targetClient == 0 || reader == m_targetClient;
    }

    static void forget();

private:
    xcb_atom_t internAtom(const char *name) const
    {
        const xcb_intern_atom_cookie_t cookie
            = xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(qstrlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection, cookie, nullptr), &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    std::uint64_t clientOf(std::uint64_t window) const { return window & ~std::uint64_t(m_mask); }

    xcb_connection_t *m_connection;
    std::uint32_t m_mask;
    xcb_atom_t m_clipboard;
    std::uint64_t m_targetClient;
    std::uint64_t m_ownClient;
    xcb_window_t m_requestor = XCB_NONE;
};

std::unique_ptr<ClipboardRequests> s_requests;

void ClipboardRequests::forget()
{
    if (s_requests)
        s_requests->m_requestor = XCB_NONE;
}

xcb_connection_t *connectionOfQt()
{
    if (!qGuiApp)
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

void watch(std::uint64_t target)
{
    stop();
    // A paste still waiting when the application object goes (no event loop to end it) lets go
    // of the filter while the application can still take it off.
    qRemovePostRoutine(stop);
    qAddPostRoutine(stop);
    if (xcb_connection_t *connection = connectionOfQt()) {
        s_requests = std::make_unique<ClipboardRequests>(connection, target);
        QCoreApplication::instance()->installNativeEventFilter(s_requests.get());
    }
}

void stop()
{
    if (s_requests && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(s_requests.get());
    s_requests.reset();
}

// Without an X connection (another platform plugin) no one is told apart.
bool targetIsReading(bool inProcess)
{
    return !s_requests || s_requests->targetIsReading(inProcess);
}

} // namespace PasteReader

// SPDX-License-Identifier: MIT
// A clipboard manager for the tests, in plain Xlib: it owns the CLIPBOARD_MANAGER selection and,
// when the owner of the clipboard asks it to SAVE_TARGETS (as a Qt program does while its
// application object is destroyed), fetches the clipboard's targets and its UTF8_STRING text the
// way desktop clipboard managers do. Started with --read-every-change it also reads the
// clipboard's targets and text the moment a new owner takes it, as Klipper, CopyQ and GPaste do
// for their history. It prints one line for each step on stdout:
//   READY                 it owns CLIPBOARD_MANAGER
//   TARGETS <name>...     the targets the clipboard offered
//   SAVED <hex>           the UTF8_STRING text it fetched when asked to save, hex-encoded
//   SEEN <hex>            the same, fetched from a new owner
// and runs until its stdin closes.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kAnswerTimeoutMs = 5000;

Display *display = nullptr;
Window window = 0;

Atom atom(const char *name)
{
    return XInternAtom(display, name, False);
}

void print(const std::string &line)
{
    std::fputs((line + '\n').c_str(), stdout);
    std::fflush(stdout);
}

// Waits for the answer to a conversion this client asked for.
bool waitForSelectionNotify(XEvent &event)
{
    for (int waited = 0; waited < kAnswerTimeoutMs; waited += 10) {
        if (XCheckTypedWindowEvent(display, window, SelectionNotify, &event))
            return true;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 10);
    }
    return false;
}

// Asks the clipboard's owner for one target and reads what it wrote into our property.
bool fetch(Atom target, std::vector<unsigned char> &data, int &format)
{
    const Atom property = atom("QUILLVANE_TEST_SAVED");
    XDeleteProperty(display, window, property);
    XConvertSelection(display, atom("CLIPBOARD"), target, property, window, CurrentTime);
    XFlush(display);
    XEvent event;
    if (!waitForSelectionNotify(event) || event.xselection.property == None)
        return false;

    Atom type = None;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *value = nullptr;
    if (XGetWindowProperty(
            display, window, property, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count, &after, &value)
        != Success)
        return false;
    // Xlib hands 32-bit items over as longs.
    const size_t unit = format == 32 ? sizeof(long) : size_t(format / 8);
    data.assign(value, value + count * unit);
    XFree(value);
    // Large transfers (INCR) are not needed by the tests.
    return type != atom("INCR");
}

// Prints the clipboard's targets, then its text after label.
void readClipboard(const char *label)
{
    std::vector<unsigned char> data;
    int format = 0;
    if (!fetch(atom("TARGETS"), data, format) || format != 32)
        return;
    const auto *targets = reinterpret_cast<const long *>(data.data());
    const size_t targetCount = data.size() / sizeof(long);
    std::string line = "TARGETS";
    bool hasText = false;
    for (size_t i = 0; i < targetCount; ++i) {
        char *name = XGetAtomName(display, Atom(targets[i]));
        line += ' ';
        line += name ? name : "?";
        XFree(name);
        hasText = hasText || Atom(targets[i]) == atom("UTF8_STRING");
    }
    print(line);

    if (!hasText || !fetch(atom("UTF8_STRING"), data, format))
        return;
    static const char digits[] = "0123456789abcdef";
    std::string hex = std::string(label) + ' ';
    for (unsigned char byte : data) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0xf];
    }
    print(hex);
}

void answer(const XSelectionRequestEvent &request, bool saved)
{
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.property = saved ? request.property : None;
    reply.time = request.time;
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent *>(&reply));
    XFlush(display);
}

} // namespace

// Asks the server to tell of every new owner of the clipboard; returns the event's number.
int watchOwners()
{
    int eventBase = 0;
    int errorBase = 0;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase))
        return -1;
    XFixesSelectSelectionInput(display, window, atom("CLIPBOARD"), XFixesSetSelectionOwnerNotifyMask);
    return eventBase + XFixesSelectionNotify;
}

int main(int argc, char *argv[])
{
    display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom manager = atom("CLIPBOARD_MANAGER");
    XSetSelectionOwner(display, manager, window, CurrentTime);
    if (XGetSelectionOwner(display, manager) != window)
        return 1;
    const bool readEveryChange = argc > 1 && std::string(argv[1]) == "--read-every-change";
    const int ownerChanged = readEveryChange ? watchOwners() : -1;
    if (readEveryChange && ownerChanged < 0)
        return 1;
    print("READY");

    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionClear)
                return 0;
            if (event.type == ownerChanged) {
                if (reinterpret_cast<const XFixesSelectionNotifyEvent &>(event).owner != None)
                    readClipboard("SEEN");
                continue;
            }
            if (event.type != SelectionRequest || event.xselectionrequest.selection != manager)
                continue;
            const XSelectionRequestEvent request = event.xselectionrequest;
            const bool save = request.target == atom("SAVE_TARGETS");
            if (save)
                readClipboard("SAVED");
            answer(request, save);
        }
        pollfd watched[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        poll(watched, 2, -1);
        char buffer[64];
        if ((watched[1].revents & (POLLIN | POLLHUP)) && read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            return 0;
    }
}

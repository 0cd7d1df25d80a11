// SPDX-License-Identifier: MIT
#include "app/TerminationSignals.h"

#include <QMetaObject>
#include <QString>

#include <mutex>

#include <windows.h>

namespace {

// Windows ends the process as soon as the handler returns from a close, logoff or shutdown
// event, and at the latest about five seconds after the event. The handler waits this long for
// the clean end: main returning ends the process, and the waiting thread with it.
constexpr DWORD kCleanEndMs = 4500;

// Set and cleared on the main thread, read on the thread the system runs the handler on.
std::mutex receiverLock;
TerminationSignals *receiver = nullptr;

QString eventName(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
        return QStringLiteral("CTRL_C_EVENT");
    case CTRL_BREAK_EVENT:
        return QStringLiteral("CTRL_BREAK_EVENT");
    case CTRL_CLOSE_EVENT:
        return QStringLiteral("CTRL_CLOSE_EVENT");
    case CTRL_LOGOFF_EVENT:
        return QStringLiteral("CTRL_LOGOFF_EVENT");
    case CTRL_SHUTDOWN_EVENT:
        return QStringLiteral("CTRL_SHUTDOWN_EVENT");
    default:
        return QStringLiteral("console event %1").arg(event);
    }
}

// Posting an event is safe from any thread; the receiver is only used under the lock that its
// destructor takes. Windows calls this for logoff and shutdown only in programs that do not load
// user32.dll; a Qt program with windows gets those as window messages instead.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    {
        const std::lock_guard<std::mutex> lock(receiverLock);
        if (!receiver)
            return FALSE;
        TerminationSignals *target = receiver;
        QMetaObject::invokeMethod(
            target, [target, name = eventName(event)] { emit target->received(name); }, Qt::QueuedConnection);
    }
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(kCleanEndMs);
    return TRUE;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    {
        const std::lock_guard<std::mutex> lock(receiverLock);
        receiver = this;
    }
    [[maybe_unused]] static const BOOL installed = SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

// The handler stays installed: removing it could wait for one still running. Without a
// receiver it leaves the event to the system's default handling.
TerminationSignals::~TerminationSignals()
{
    const std::lock_guard<std::mutex> lock(receiverLock);
    receiver = nullptr;
}

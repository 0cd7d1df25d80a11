// SPDX-License-Identifier: MIT
#include "app/DisplaySession.h"

#include <QByteArray>
#include <QDebug>
#include <QGuiApplication>

// Qt 6.4 picks Wayland on a Wayland session (GNOME aside) even when XWayland serves an X display
// beside it; the chords reach X applications only from an X client. The list falls back to
// Wayland where the X display cannot be opened.
void preferX11Display()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
}

void logMissingX11Display()
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    qInfo().noquote() << "Wayland without an X display: keys cannot be sent to other applications, so the"
                         " selection can be neither copied nor replaced. Use OpenDeck's native package, or its"
                         " Flatpak on an X11 session";
}

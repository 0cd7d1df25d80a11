// SPDX-License-Identifier: MIT
#include "app/WindowActivation.h"

#include <QGuiApplication>
#include <QtGui/private/qguiapplication_p.h>

// Sets an application-wide option through Qt's private Windows interface; nativeInterface gives
// null under another platform plugin, and nothing changes then.
void letWindowsTakeTheFocus()
{
    using QNativeInterface::Private::QWindowsApplication;
    if (auto *windows = qGuiApp->nativeInterface<QWindowsApplication>())
        windows->setWindowActivationBehavior(QWindowsApplication::AlwaysActivateWindow);
}

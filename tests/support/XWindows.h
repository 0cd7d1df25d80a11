// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>
#include <QString>

namespace XWindows {

// Geometry of the first mapped window with exactly this title on the X server named by
// DISPLAY, as the X tools (xdotool, xwininfo) see it; empty when there is none. Only mapped
// windows count: Qt also names its hidden 1x1 leader window after the application.
QRect mappedWindowGeometry(const QString &title);

// How many mapped windows have exactly this title.
int mappedWindowCount(const QString &title);

// Gives the keyboard focus to the first mapped window with exactly this title, as of the server's
// own time: a client asking for it back itself offers an older time, which the server ignores
// once a window of another client has had the focus since.
bool focus(const QString &title);

// Saves what the screen shows in area as fileName in the working folder, and names the file in
// the test's output so that a person can look at it.
bool saveScreenshot(const QRect &area, const QString &fileName);

} // namespace XWindows

// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QString>

class QLabel;

// The look every window of the program wears: the application's style sheet and icon, set once
// for all of them.
namespace WindowLook {

// The style sheet, with the rules of the window's own widgets, unless the application has one.
void apply();
// The program's logo, the icon of every window.
QIcon logo();
// The title of a part of a window ("Prompt", "Response").
QLabel *heading(const QString &title);

} // namespace WindowLook

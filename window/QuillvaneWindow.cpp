// SPDX-License-Identifier: MIT
// Placeholder: the window is implemented on its own branch.
#include "window/QuillvaneWindow.h"

QuillvaneWindow::QuillvaneWindow(QuillvanePlugin *plugin)
    : m_plugin(plugin)
{
    show();
}

void QuillvaneWindow::setPrompt(QString) {}
void QuillvaneWindow::setFreePrompt() {}
void QuillvaneWindow::runApiCall(QString) {}

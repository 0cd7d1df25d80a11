// SPDX-License-Identifier: MIT
#include "app/WindowUi.h"

#include "window/QuillvaneWindow.h"

#include <QMessageBox>

void WindowUi::openFreePrompt(const TokenProvider &token)
{
    auto *window = new QuillvaneWindow(token);
    window->setFreePrompt();
}

void WindowUi::openPrompt(const QString &promptText, const TokenProvider &token)
{
    auto *window = new QuillvaneWindow(token);
    window->setPrompt(promptText);
    window->runApiCall(token());
}

void WindowUi::showMessage(const QString &text)
{
    QMessageBox box;
    box.setText(text);
    box.exec();
}

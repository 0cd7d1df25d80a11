// SPDX-License-Identifier: MIT
#include "app/WindowUi.h"

#include "window/QuillvaneWindow.h"

#include <QMessageBox>

void WindowUi::openFreePrompt(const SettingsProvider &settings)
{
    auto *window = new QuillvaneWindow(settings);
    window->setFreePrompt();
}

void WindowUi::openPrompt(const QString &promptText, const SettingsProvider &settings)
{
    auto *window = new QuillvaneWindow(settings);
    window->setPrompt(promptText);
    window->runApiCall(settings());
}

void WindowUi::showMessage(const QString &text)
{
    QMessageBox box;
    box.setText(text);
    box.exec();
}

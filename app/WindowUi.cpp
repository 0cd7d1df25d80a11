// SPDX-License-Identifier: MIT
#include "app/WindowUi.h"

#include "window/QuillvaneWindow.h"

#include <QMessageBox>

WindowUi::WindowUi() = default;

WindowUi::~WindowUi()
{
    for (const QPointer<QuillvaneWindow> &window : std::as_const(m_windows))
        delete window.data();
    delete m_message.data();
}

QuillvaneWindow *WindowUi::openWindow(const SettingsProvider &settings)
{
    m_windows.removeIf([](const QPointer<QuillvaneWindow> &window) { return window.isNull(); });
    auto *window = new QuillvaneWindow(m_network, settings);
    m_windows.append(window);
    return window;
}

void WindowUi::openFreePrompt(const SettingsProvider &settings)
{
    openWindow(settings)->setFreePrompt();
}

void WindowUi::openPrompt(const QString &promptText, const SettingsProvider &settings)
{
    QuillvaneWindow *window = openWindow(settings);
    window->setPrompt(promptText);
    window->runApiCall(settings());
}

// Shown, not run: a box's own event loop inside a host event would hold back every later host
// event until the user answers. A box already up is brought forward instead of stacking another.
void WindowUi::showMessage(const QString &text)
{
    if (!m_message) {
        m_message = new QMessageBox;
        m_message->setAttribute(Qt::WA_DeleteOnClose);
        m_message->setWindowModality(Qt::ApplicationModal);
    }
    m_message->setText(text);
    m_message->show();
    m_message->raise();
    m_message->activateWindow();
}

// SPDX-License-Identifier: MIT
#include "app/WindowUi.h"

#include <QMessageBox>

#include <memory>

WindowUi::WindowUi() = default;

WindowUi::~WindowUi()
{
    for (const QPointer<QuillvaneWindow> &window : std::as_const(m_windows))
        delete window.data();
    delete m_message.data();
}

QuillvaneWindow *WindowUi::openWindow(
    const SettingsProvider &settings, const RequestObserver &requests, QuillvaneWindow::Presentation presentation)
{
    m_windows.removeIf([](const QPointer<QuillvaneWindow> &window) { return window.isNull(); });
    auto *window = new QuillvaneWindow(m_network, settings, presentation);
    window->setRequestHooks(requests.started, requests.finished);
    m_windows.append(window);
    return window;
}

void WindowUi::openFreePrompt(const SettingsProvider &settings, const RequestObserver &requests)
{
    openWindow(settings, requests)->setFreePrompt();
}

void WindowUi::openPrompt(const QString &promptText, const SettingsProvider &settings, const RequestObserver &requests)
{
    QuillvaneWindow *window = openWindow(settings, requests);
    window->setPrompt(promptText);
    window->runApiCall(settings());
}

// Only the first request goes to the handler: once on screen, the window is like any other.
void WindowUi::sendWithoutWindow(const QString &promptText, const SettingsProvider &settings,
    const AnswerHandler &answered, const RequestObserver &requests)
{
    QuillvaneWindow *window = openWindow(settings, {}, QuillvaneWindow::Presentation::Hidden);
    QPointer<QuillvaneWindow> guard(window);
    auto offScreen = std::make_shared<bool>(true);
    window->setRequestHooks(requests.started, [guard, offScreen, answered, requests](RequestOutcome outcome) {
        if (guard && std::exchange(*offScreen, false)) {
            if (outcome == RequestOutcome::Answered) {
                answered(guard->answer(), [guard](bool placed) {
                    if (!guard)
                        return;
                    if (placed)
                        guard->deleteLater();
                    else
                        guard->present();
                });
            } else if (outcome == RequestOutcome::Failed) {
                guard->present();
            }
        }
        if (requests.finished)
            requests.finished(outcome);
    });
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

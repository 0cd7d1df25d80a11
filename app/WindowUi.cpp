// SPDX-License-Identifier: MIT
#include "app/WindowUi.h"
#include "api/Conversation.h"
#include "plugin/FocusedWindow.h"

#include <QApplication>
#include <QMessageBox>

#include <memory>
#include <utility>

namespace {

// The window's own hook knows nothing of stopping: the stop that goes with each request is the window's.
QuillvaneWindow::RequestStarted startedHook(const PluginUi::RequestObserver &requests, QuillvaneWindow *window)
{
    if (!requests.started)
        return {};
    return [started = requests.started, guard = QPointer<QuillvaneWindow>(window)] {
        started([guard] {
            if (guard)
                guard->stop();
        });
    };
}

} // namespace

WindowUi::WindowUi() = default;

WindowUi::~WindowUi()
{
    for (const QPointer<QuillvaneWindow> &window : std::as_const(m_windows))
        delete window.data();
    delete m_prepared.data();
    delete m_message.data();
}

QuillvaneWindow *WindowUi::newWindow(const SettingsProvider &settings, const RequestObserver &requests)
{
    m_windows.removeIf([](const QPointer<QuillvaneWindow> &window) { return window.isNull(); });
    QuillvaneWindow *window = std::exchange(m_prepared, nullptr);
    if (window)
        window->setSettingsProvider(settings);
    else
        window = new QuillvaneWindow(m_network, settings, QuillvaneWindow::Presentation::Hidden, m_answerViews);
    window->setRequestHooks(startedHook(requests, window), requests.finished);
    m_windows.append(window);
    m_inBackground.append(window);
    return window;
}

// Asked for its settings only when it opens, by the provider its key gives it then.
void WindowUi::prepareWindow()
{
    if (m_prepared)
        return;
    m_prepared = new QuillvaneWindow(m_network, {}, QuillvaneWindow::Presentation::Hidden, m_answerViews);
}

void WindowUi::openFreePrompt(const SettingsProvider &settings, const RequestObserver &requests)
{
    QuillvaneWindow *window = newWindow(settings, requests);
    window->setFreePrompt();
    window->showInBackground();
}

// The request goes first: Qt starts it once control is back in the event loop, and a window
// shown before would have it wait for the window's first layout and paint. Shown right after.
void WindowUi::openPrompt(const QString &promptText, const SettingsProvider &settings, const RequestObserver &requests,
    const SelectionSource &source)
{
    QuillvaneWindow *window = newWindow(settings, requests);
    window->setPrompt(promptText);
    window->setCapturedSelection(source.text);
    if (source.place) {
        const auto placer = [place = source.place](const QString &answer, QuillvaneWindow::Placement placement,
                                const std::function<void(const QString &)> &done) {
            place(answer,
                placement == QuillvaneWindow::Placement::InsertAfter ? Placement::InsertAfter : Placement::Replace,
                done);
        };
        window->setAnswerPlacer(placer, source.reviewFirst);
    }
    if (source.changesFirst)
        window->setChangesFirst();
    window->runApiCall(settings());
    QMetaObject::invokeMethod(window, &QuillvaneWindow::showInBackground, Qt::QueuedConnection);
}

void WindowUi::openPromptWithoutSelection(
    const QString &promptText, qsizetype caretAt, const SettingsProvider &settings, const RequestObserver &requests)
{
    QuillvaneWindow *window = newWindow(settings, requests);
    window->setPromptWithoutSelection(promptText, caretAt);
    window->showInBackground();
}

void WindowUi::openPromptToCheck(
    const QString &promptText, const SettingsProvider &settings, const RequestObserver &requests)
{
    QuillvaneWindow *window = newWindow(settings, requests);
    window->setPromptToCheck(promptText);
    window->showInBackground();
}

// Any window of this process counts, the message box too: Qt would hold back a chord sent to it.
std::optional<QString> WindowUi::focusedWindowSelection()
{
    QWidget *active = QApplication::activeWindow();
    if (!active)
        return std::nullopt;
    // Qt can miss that another application took the focus (under Wine a window stays active once
    // another process brings its own to the front); the system's word decides where it has one.
    const std::uint64_t focused = FocusedWindow::current();
    if (focused != 0 && focused != active->winId())
        return std::nullopt;
    if (auto *window = dynamic_cast<QuillvaneWindow *>(active))
        return window->selectedText();
    return QString();
}

// Built for the conversation, never the prepared window. Left without the focus, it stays out of
// bringForward too.
void WindowUi::openConversation(std::unique_ptr<Conversation> conversation, const SettingsProvider &settings,
    const RequestObserver &requests, WindowFocus focus)
{
    m_windows.removeIf([](const QPointer<QuillvaneWindow> &window) { return window.isNull(); });
    auto *window = new QuillvaneWindow(std::move(conversation), settings, QuillvaneWindow::Presentation::Hidden);
    window->setRequestHooks(startedHook(requests, window), requests.finished);
    m_windows.append(window);
    if (focus == WindowFocus::Take)
        window->present();
    else
        window->showInBackground();
}

void WindowUi::bringForward()
{
    const QList<QPointer<QuillvaneWindow>> windows = std::exchange(m_inBackground, {});
    QuillvaneWindow *newest = nullptr;
    for (const QPointer<QuillvaneWindow> &window : windows) {
        if (window && window->isVisible())
            newest = window;
    }
    for (const QPointer<QuillvaneWindow> &window : windows) {
        if (window && window != newest && window->isVisible())
            window->raise();
    }
    if (newest)
        newest->present();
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

// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/PluginUi.h"
#include "window/QuillvaneWindow.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>

class QMessageBox;

// The plugin's user interface in the program: prompt windows and a message box. Nothing here
// blocks: windows and the box delete themselves when the user closes them, and whatever is
// still open when the program ends goes with this object, before the application object.
// A request sent without a window runs in a window kept off screen, which comes on screen when
// the plugin does not take the answer, or when the request fails.
class WindowUi final : public PluginUi
{
public:
    WindowUi();
    ~WindowUi() override;

    WindowUi(const WindowUi &) = delete;
    WindowUi &operator=(const WindowUi &) = delete;

    void openFreePrompt(const SettingsProvider &settings, const RequestObserver &requests) override;
    void openPrompt(
        const QString &promptText, const SettingsProvider &settings, const RequestObserver &requests) override;
    void sendWithoutWindow(const QString &promptText, const SettingsProvider &settings, const AnswerHandler &answered,
        const RequestObserver &requests) override;
    void showMessage(const QString &text) override;

    // Every window's requests go through this one manager: one network thread and one
    // connection cache however many windows come and go.
    QNetworkAccessManager &network() { return m_network; }

private:
    QuillvaneWindow *openWindow(const SettingsProvider &settings, const RequestObserver &requests,
        QuillvaneWindow::Presentation presentation = QuillvaneWindow::Presentation::Shown);

    // Declared first, so it goes last: windows abort their requests through it as they go.
    QNetworkAccessManager m_network;
    QList<QPointer<QuillvaneWindow>> m_windows;
    QPointer<QMessageBox> m_message;
};

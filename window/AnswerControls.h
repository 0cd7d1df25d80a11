// SPDX-License-Identifier: MIT
#pragma once

#include "api/ServiceSettings.h"

#include <QCoreApplication>

class CustomQPushButton;
class QBoxLayout;
class QLabel;
class QToolButton;

// The controls of the answers to one prompt: stepping between them ("‹ 2 of 3 ›"), Try again and
// Continue Conversation. Told how the conversation stands, they decide which show and which can be
// pressed. The window lays them out and hears their clicks; their lifetime is the window's.
class AnswerControls final
{
    Q_DECLARE_TR_FUNCTIONS(AnswerControls)

public:
    AnswerControls();

    AnswerControls(const AnswerControls &) = delete;
    AnswerControls &operator=(const AnswerControls &) = delete;

    QToolButton *previousButton() const { return m_previousButton; }
    QToolButton *nextButton() const { return m_nextButton; }
    CustomQPushButton *tryAgainButton() const { return m_tryAgainButton; }
    CustomQPushButton *continueButton() const { return m_continueButton; }
    // Adds the stepping and Try again to the response header.
    void addTo(QBoxLayout *header) const;

    // count answers so far, shown the one on show, running: a request is under way.
    void update(int count, int shown, bool running);
    // A request of service has started.
    void requestStarted(ServiceSettings::Service service);
    void setContinueShown(bool shown);

private:
    QToolButton *m_previousButton = nullptr;
    QLabel *m_position = nullptr;
    QToolButton *m_nextButton = nullptr;
    CustomQPushButton *m_tryAgainButton = nullptr;
    CustomQPushButton *m_continueButton = nullptr;
};

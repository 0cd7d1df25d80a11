// SPDX-License-Identifier: MIT
#include "window/AnswerControls.h"

#include "window/CustomQPushButton.h"

#include <QBoxLayout>
#include <QLabel>
#include <QToolButton>

// Earlier answers to the same prompt, one at a time: "‹ 2 of 3 ›".
AnswerControls::AnswerControls()
    : m_previousButton(new QToolButton)
    , m_position(new QLabel)
    , m_nextButton(new QToolButton)
    , m_tryAgainButton(new CustomQPushButton(tr("&Try again")))
    , m_continueButton(new CustomQPushButton(tr("  ✨ Continue Conversation  ")))
{
    m_previousButton->setText(QStringLiteral("‹"));
    m_previousButton->setToolTip(tr("Show the previous answer"));
    m_position->setObjectName(QStringLiteral("answerPosition"));
    m_nextButton->setText(QStringLiteral("›"));
    m_nextButton->setToolTip(tr("Show the next answer"));
    for (QWidget *widget : {static_cast<QWidget *>(m_previousButton), static_cast<QWidget *>(m_position),
             static_cast<QWidget *>(m_nextButton)})
        widget->setHidden(true);
    m_tryAgainButton->setToolTip(tr("Ask again for another answer; this one is kept"));
    m_tryAgainButton->setHidden(true);
    m_continueButton->setHidden(true);
}

void AnswerControls::addTo(QBoxLayout *header) const
{
    header->addWidget(m_previousButton);
    header->addWidget(m_position);
    header->addWidget(m_nextButton);
    header->addWidget(m_tryAgainButton);
}

// Stepping and trying again wait for the answer under way.
void AnswerControls::update(int count, int shown, bool running)
{
    const bool several = count > 1;
    m_previousButton->setHidden(!several);
    m_position->setHidden(!several);
    m_nextButton->setHidden(!several);
    m_position->setText(tr("%1 of %2").arg(shown + 1).arg(count));
    m_previousButton->setEnabled(!running && shown > 0);
    m_nextButton->setEnabled(!running && shown + 1 < count);
    m_tryAgainButton->setHidden(count == 0 || (running && count == 1));
    m_tryAgainButton->setEnabled(!running);
}

// Continuing here takes the answer into the conversation: not before it is whole. The Quillvane
// service continues on its chat page.
void AnswerControls::requestStarted(ServiceSettings::Service service)
{
    if (service != ServiceSettings::Service::Quillvane)
        m_continueButton->setHidden(true);
}

void AnswerControls::setContinueShown(bool shown)
{
    m_continueButton->setHidden(!shown);
}

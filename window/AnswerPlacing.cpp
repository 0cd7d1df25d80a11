// SPDX-License-Identifier: MIT
#include "window/AnswerPlacing.h"

#include "window/CustomQPushButton.h"
#include "window/StatusReport.h"

#include <QKeyEvent>
#include <QPointer>

#include <utility>

// Puts an answer back into the text it was asked about, by two buttons or a plain Enter. Each way
// ends in place(), which fetches the answer at that moment, hands it to the placer given to
// setPlacer() and reports the outcome through the status and a signal. m_placing bars a second
// placing until the placer has called back.
AnswerPlacing::AnswerPlacing(StatusReport &status, PlaceableAnswer answer, QObject *parent)
    : QObject(parent)
    , m_status(status)
    , m_answer(std::move(answer))
    , m_insertButton(new CustomQPushButton(tr("&Insert after selection")))
    , m_replaceButton(new CustomQPushButton(tr("&Replace selection")))
{
    m_insertButton->setToolTip(tr("Put the answer on a new line after the text it was asked about"));
    m_insertButton->setHidden(true);
    m_replaceButton->setToolTip(tr("Put the answer in place of the text it was asked about"));
    m_replaceButton->setHidden(true);
    connect(m_replaceButton, &QAbstractButton::clicked, this, [this] { place(Placement::Replace); });
    connect(m_insertButton, &QAbstractButton::clicked, this, [this] { place(Placement::InsertAfter); });
}

void AnswerPlacing::setPlacer(Placer placer, bool replaceIsDefault)
{
    m_placer = std::move(placer);
    // Tests the member, as the parameter has been moved from. Without a placer Enter is not taken
    // either.
    m_replaceIsDefault = replaceIsDefault && m_placer;
    m_replaceButton->setHidden(!m_placer);
    m_insertButton->setHidden(!m_placer);
    m_replaceButton->setDefault(m_replaceIsDefault);
}

void AnswerPlacing::updateButtons()
{
    // The answer is read only when this runs, so it must be called again after the answer changes.
    const bool canPlace = !m_placing && !m_answer().isEmpty();
    m_replaceButton->setEnabled(canPlace);
    m_insertButton->setEnabled(canPlace);
}

bool AnswerPlacing::takeEnter(const QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || event->modifiers() != Qt::NoModifier || !m_replaceIsDefault || !m_replaceButton->isVisible()
        || !m_replaceButton->isEnabled())
        return false;
    m_replaceButton->click();
    return true;
}

// The application the text came from comes to the front and takes the answer; the window goes
// once it has. If it does not, the window comes back and says why.
void AnswerPlacing::place(Placement placement)
{
    const QString answer = m_answer();
    if (!m_placer || answer.isEmpty() || m_placing)
        return;
    // Set before the placer runs: were it to call back before returning, setting the flag
    // afterwards would leave it true.
    m_placing = true;
    updateButtons();
    m_status.say(tr("Pasting the answer…"), StatusReport::Tone::Normal);
    // The callback may outlive this object; the pointer is then null and nothing is touched.
    QPointer<AnswerPlacing> guard(this);
    m_placer(answer, placement, [guard](const QString &whyNot) {
        if (!guard)
            return;
        guard->m_placing = false;
        if (whyNot.isEmpty()) {
            emit guard->placed();
            return;
        }
        guard->m_status.setTone(StatusReport::Tone::Error);
        guard->m_status.setText(whyNot);
        // Enables the buttons again only because m_placing was cleared above.
        guard->updateButtons();
        emit guard->notPlaced();
    });
}

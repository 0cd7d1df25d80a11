// SPDX-License-Identifier: MIT
#include "window/WindowBottomRow.h"

#include "window/StatusLine.h"
#include "window/StatusReport.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

constexpr int kSpacerStretch = 99;
constexpr int kHalfStretch = 50;

} // namespace

WindowBottomRow::WindowBottomRow(StatusReport &status, const QList<QWidget *> &buttons)
    : m_status(status)
    , m_row(new QHBoxLayout)
    , m_statusGroup(new QHBoxLayout)
{
    m_statusGroup->addWidget(m_status.loader());
    // The status line takes its half's whole width: squeezed to its text's width, a loading
    // phrase would wrap, and the row, grown for it, would shrink again as the answer completes.
    m_statusGroup->addWidget(m_status.line(), 1);
    m_row->addLayout(m_statusGroup, kHalfStretch);

    auto *buttonGroup = new QHBoxLayout;
    buttonGroup->addStretch(kSpacerStretch);
    for (QWidget *button : buttons)
        buttonGroup->addWidget(button);
    m_row->addLayout(buttonGroup, kHalfStretch);
}

void WindowBottomRow::moveStatusAbove(QBoxLayout *column)
{
    if (m_row->indexOf(m_statusGroup) < 0)
        return;
    m_row->removeItem(m_statusGroup);
    column->insertLayout(column->indexOf(m_row), m_statusGroup);
    m_statusGroup->setStretchFactor(m_status.line(), kSpacerStretch);
    m_status.keepHeightWhenEmpty();
}

// SPDX-License-Identifier: MIT
#pragma once

#include <QList>

class QBoxLayout;
class QWidget;
class StatusReport;

// The row under the answer: the status line and its loader in the left half, the window's buttons
// at the right end of the right half. The row's widgets live as long as the layout they go into.
class WindowBottomRow final
{
public:
    // status outlives this object; buttons go in from left to right.
    WindowBottomRow(StatusReport &status, const QList<QWidget *> &buttons);

    WindowBottomRow(const WindowBottomRow &) = delete;
    WindowBottomRow &operator=(const WindowBottomRow &) = delete;

    QBoxLayout *layout() const { return m_row; }
    // Four buttons leave the status line no room beside them: it gets a line of its own above the
    // row, in column, the layout that holds the row. Once; later calls change nothing.
    void moveStatusAbove(QBoxLayout *column);

private:
    StatusReport &m_status;
    QBoxLayout *m_row = nullptr;
    QBoxLayout *m_statusGroup = nullptr;
};

// SPDX-License-Identifier: MIT
#include "window/CustomQLabel.h"

CustomQLabel::CustomQLabel(QWidget *parent)
    : QLabel(parent)
{
    setMouseTracking(true);
}

// QLabel's own handling is skipped on purpose: the press must neither start a text
// selection nor travel on to the parent widget.
void CustomQLabel::mousePressEvent(QMouseEvent *)
{
    emit clicked();
}

void CustomQLabel::enterEvent(QEnterEvent *)
{
    setCursor(Qt::PointingHandCursor);
    update();
}

void CustomQLabel::leaveEvent(QEvent *)
{
    setCursor(Qt::ArrowCursor);
    update();
}

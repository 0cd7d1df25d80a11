// SPDX-License-Identifier: MIT
#include "window/CustomQPushButton.h"

#include <QFontMetrics>

namespace {

constexpr int kHeight = 35;
constexpr int kTextMargin = 50;

} // namespace

CustomQPushButton::CustomQPushButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setMouseTracking(true);
    connect(this, &QAbstractButton::clicked, this, &CustomQPushButton::buttonClicked);
    // Measured once, with the font the button has now; a style sheet applied later may
    // change the font without changing this minimum.
    setMinimumWidth(QFontMetrics(font()).horizontalAdvance(text) + kTextMargin);
    setFixedHeight(kHeight);
}

void CustomQPushButton::enterEvent(QEnterEvent *)
{
    setCursor(Qt::PointingHandCursor);
    update();
}

void CustomQPushButton::leaveEvent(QEvent *)
{
    setCursor(Qt::ArrowCursor);
    update();
}

void CustomQPushButton::buttonClicked()
{
    emit releasedButton(this);
}

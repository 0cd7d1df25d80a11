// SPDX-License-Identifier: MIT
#pragma once

#include <QPushButton>

// A push button sized from its text, with a pointing-hand cursor, that names itself
// when clicked.
class CustomQPushButton final : public QPushButton
{
    Q_OBJECT

public:
    explicit CustomQPushButton(const QString &text, QWidget *parent = nullptr);

signals:
    void releasedButton(CustomQPushButton *btn);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private slots:
    void buttonClicked();
};

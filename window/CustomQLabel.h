// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>

// A label that reacts like a button: any mouse press is a click, and the cursor says so.
class CustomQLabel final : public QLabel
{
    Q_OBJECT

public:
    explicit CustomQLabel(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

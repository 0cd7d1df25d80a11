// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

// "removed" struck through and "added" underlined, in the colours of the changes view: what its
// marks mean, read from the marks themselves.
class ChangesLegend final : public QWidget
{
    Q_OBJECT

public:
    explicit ChangesLegend(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_removed;
    QString m_added;
};

// SPDX-License-Identifier: MIT
#include "window/ChangesLegend.h"

#include "window/ChangesView.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kGap = 12;

QFont markedFont(QFont font, bool struck)
{
    font.setStrikeOut(struck);
    font.setUnderline(!struck);
    return font;
}

} // namespace

ChangesLegend::ChangesLegend(QWidget *parent)
    : QWidget(parent)
    , m_removed(tr("removed"))
    , m_added(tr("added"))
{
    setToolTip(tr("Struck-through text is in the selection but not in the response; underlined text is new in "
                  "the response. A ¶ stands for a line break removed or added."));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ChangesLegend::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_removed) + kGap + metrics.horizontalAdvance(m_added) + 2, metrics.height() + 2};
}

void ChangesLegend::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFontMetrics metrics(font());
    const int baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    painter.setFont(markedFont(font(), true));
    painter.setPen(ChangesView::deletedColour());
    painter.drawText(0, baseline, m_removed);
    painter.setFont(markedFont(font(), false));
    painter.setPen(ChangesView::insertedColour());
    painter.drawText(metrics.horizontalAdvance(m_removed) + kGap, baseline, m_added);
}

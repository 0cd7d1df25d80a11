// SPDX-License-Identifier: MIT
#include "window/SelectionToCopy.h"

#include <QWidget>

QString SelectionToCopy::pick(const QList<QPair<const QWidget *, QString>> &views, const QWidget *focused)
{
    QString text;
    for (const auto &[view, selected] : views) {
        // Focus may sit on a child of the view.
        const bool hasFocus = focused && (view == focused || view->isAncestorOf(focused));
        // The first visible selection fills the empty text; a later one replaces it only when its
        // view has the focus.
        if (view->isVisible() && !selected.isEmpty() && (text.isEmpty() || hasFocus))
            text = selected;
    }
    return text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

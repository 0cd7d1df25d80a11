// SPDX-License-Identifier: MIT
#include "PromptWindows.h"

#include "window/CustomQLabel.h"
#include "window/CustomQPushButton.h"
#include "window/QuillvaneWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace PromptWindows {

QList<QuillvaneWindow *> visible()
{
    QList<QuillvaneWindow *> windows;
    for (QuillvaneWindow *window : all()) {
        if (window->isVisible())
            windows.append(window);
    }
    return windows;
}

QList<QuillvaneWindow *> all()
{
    QList<QuillvaneWindow *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = dynamic_cast<QuillvaneWindow *>(widget))
            windows.append(window);
    }
    return windows;
}

CustomQPushButton *button(QuillvaneWindow &window, const QString &text)
{
    const auto buttons = window.findChildren<CustomQPushButton *>();
    for (CustomQPushButton *candidate : buttons) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

QList<QPlainTextEdit *> editors(QuillvaneWindow &window)
{
    auto found = window.findChildren<QPlainTextEdit *>();
    found.removeOne(thinkingEditor(window));
    std::stable_sort(found.begin(), found.end(), [&window](QWidget *a, QWidget *b) {
        return a->mapTo(&window, QPoint()).y() < b->mapTo(&window, QPoint()).y();
    });
    return found;
}

QPlainTextEdit *thinkingEditor(QuillvaneWindow &window)
{
    return window.findChild<QPlainTextEdit *>(QStringLiteral("thinking"));
}

QPlainTextEdit *promptEditor(QuillvaneWindow &window)
{
    return editors(window).value(0);
}

QPlainTextEdit *answerEditor(QuillvaneWindow &window)
{
    const QList<QPlainTextEdit *> found = editors(window);
    return found.isEmpty() ? nullptr : found.last();
}

QLabel *statusLabel(QuillvaneWindow &window)
{
    const auto labels = window.findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (!qobject_cast<CustomQLabel *>(label) && !label->movie() && !label->text().startsWith(QLatin1String("<h1>"))
            && label->objectName() != QLatin1String("answerPosition"))
            return label;
    }
    return nullptr;
}

QPushButton *viewButton(QuillvaneWindow &window, const QString &text)
{
    const auto buttons = window.findChildren<QPushButton *>();
    for (QPushButton *candidate : buttons) {
        if (candidate->isCheckable() && candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

} // namespace PromptWindows

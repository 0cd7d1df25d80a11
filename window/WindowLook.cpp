// SPDX-License-Identifier: MIT
#include "window/WindowLook.h"

#include "window/AnswerViewChoice.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>

namespace {

// The button Enter presses (Replace selection when reviewing) stands out.
const QLatin1String kDefaultButtonStyle("\r\nQPushButton:default { background-color: #1A72BB; }\r\n");

} // namespace

// The look is the application's: Qt parses a style sheet once for each object that holds one, and
// the dark sheet is 56 KB, so each window holding its own would parse it again. Windows are the
// program's only widgets besides its message box, which wears the same look.
void WindowLook::apply()
{
    if (!qApp->styleSheet().isEmpty())
        return;
    QFile styleFile(QStringLiteral(":/resources/style.qss"));
    if (!styleFile.open(QIODevice::ReadOnly)) {
        qDebug() << "Unable to load style_dark.qss!";
        return;
    }
    qApp->setStyleSheet(QString::fromUtf8(styleFile.readAll()) + AnswerViewChoice::styleSheet() + kDefaultButtonStyle);
}

// Every window shows one icon, kept as the application's, so Qt owns it as long as the application
// object lives. Qt files an icon's pictures in its pixmap cache under that icon's own key: a fresh
// icon per window would leave one more entry behind for every window ever opened.
QIcon WindowLook::logo()
{
    if (QGuiApplication::windowIcon().isNull())
        QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/resources/quillvane-logo.png")));
    return QGuiApplication::windowIcon();
}

QLabel *WindowLook::heading(const QString &title)
{
    auto *label = new QLabel(QStringLiteral("<h1>%1</h1>").arg(title.toHtmlEscaped()));
    label->setTextFormat(Qt::RichText);
    return label;
}

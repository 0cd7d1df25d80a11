// SPDX-License-Identifier: MIT
#include "window/CustomQLabel.h"
#include "window/CustomQPushButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// A parent that counts the mouse presses reaching it, to show what a child lets through.
class PressCountingWidget final : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        QWidget::mousePressEvent(event);
    }
};

using WidgetFactory = std::function<QWidget *(QWidget *parent)>;

} // namespace

Q_DECLARE_METATYPE(WidgetFactory)

class TestCustomWidgets final : public QObject
{
    Q_OBJECT

private slots:
    void labelEmitsAtPressForAnyButton_data();
    void labelEmitsAtPressForAnyButton();
    void labelDoubleClickEmitsTwice();
    void cursorFollowsHover_data();
    void cursorFollowsHover();
    void buttonSizeComesFromItsText_data();
    void buttonSizeComesFromItsText();
    void buttonMinimumWidthIgnoresLaterStyleSheet();
    void buttonNamesItselfWhenActivated_data();
    void buttonNamesItselfWhenActivated();
};

void TestCustomWidgets::labelEmitsAtPressForAnyButton_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void TestCustomWidgets::labelEmitsAtPressForAnyButton()
{
    QFETCH(Qt::MouseButton, button);
    PressCountingWidget parent;
    auto *label = new CustomQLabel(&parent);
    label->setText(QStringLiteral("copy"));
    label->resize(200, 40);
    parent.resize(300, 100);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QSignalSpy clicked(label, &CustomQLabel::clicked);

    QTest::mousePress(label, button, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(parent.presses, 0);

    // Releasing somewhere else does not take the click back.
    QTest::mouseMove(label, QPoint(150, 30));
    QTest::mouseRelease(label, button, Qt::NoModifier, QPoint(150, 30));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(parent.presses, 0);
}

void TestCustomWidgets::labelDoubleClickEmitsTwice()
{
    CustomQLabel label;
    label.resize(100, 30);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QSignalSpy clicked(&label, &CustomQLabel::clicked);

    // Through the window, so Qt builds the platform's sequence: press, release, double-click,
    // release.
    QTest::mouseDClick(label.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(clicked.count(), 2);
}

void TestCustomWidgets::cursorFollowsHover_data()
{
    QTest::addColumn<WidgetFactory>("create");
    QTest::newRow("label") << WidgetFactory([](QWidget *parent) { return new CustomQLabel(parent); });
    QTest::newRow("button") << WidgetFactory(
        [](QWidget *parent) { return new CustomQPushButton(QStringLiteral("Close"), parent); });
}

void TestCustomWidgets::cursorFollowsHover()
{
    QFETCH(WidgetFactory, create);
    QWidget parent;
    QWidget *widget = create(&parent);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
    QCOMPARE(widget->cursor().shape(), Qt::ArrowCursor);

    const QPointF inside(5, 5);
    QEnterEvent enter(inside, widget->mapTo(&parent, inside), widget->mapToGlobal(inside));
    QApplication::sendEvent(widget, &enter);
    QCOMPARE(widget->cursor().shape(), Qt::PointingHandCursor);

    QApplication::sendEvent(widget, &leave);
    QCOMPARE(widget->cursor().shape(), Qt::ArrowCursor);
}

void TestCustomWidgets::buttonSizeComesFromItsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("close") << QStringLiteral("Close");
    QTest::newRow("send") << QStringLiteral("Send Prompt");
    QTest::newRow("continue, blanks included") << QStringLiteral("  ✨ Continue Conversation  ");
}

void TestCustomWidgets::buttonSizeComesFromItsText()
{
    QFETCH(QString, text);
    CustomQPushButton button(text);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));

    QCOMPARE(button.height(), 35);
    QCOMPARE(button.minimumHeight(), 35);
    QCOMPARE(button.maximumHeight(), 35);
    const QFontMetrics metrics(button.font());
    QCOMPARE(button.minimumWidth(), metrics.horizontalAdvance(text) + 50);
    QVERIFY(button.width() >= button.minimumWidth());

    const QString trimmed = text.trimmed();
    if (trimmed != text) {
        CustomQPushButton bare(trimmed);
        QCOMPARE(button.minimumWidth() - bare.minimumWidth(),
            metrics.horizontalAdvance(text) - metrics.horizontalAdvance(trimmed));
        QVERIFY(button.minimumWidth() > bare.minimumWidth());
    }
}

void TestCustomWidgets::buttonMinimumWidthIgnoresLaterStyleSheet()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new CustomQPushButton(QStringLiteral("Send Prompt"));
    layout->addWidget(button);
    const int measured = button->minimumWidth();

    window.setStyleSheet(QStringLiteral("QPushButton { font-size: 40px; }"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(button->minimumWidth(), measured);
    QVERIFY(button->width() >= measured);
    QCOMPARE(button->height(), 35);
}

void TestCustomWidgets::buttonNamesItselfWhenActivated_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("space on focused button") << QStringLiteral("space");
    QTest::newRow("mouse click") << QStringLiteral("mouse");
    QTest::newRow("programmatic click") << QStringLiteral("click");
}

void TestCustomWidgets::buttonNamesItselfWhenActivated()
{
    QFETCH(QString, how);
    CustomQPushButton button(QStringLiteral("Close"));
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QSignalSpy released(&button, &CustomQPushButton::releasedButton);

    if (how == QLatin1String("space")) {
        button.setFocus();
        QTest::keyClick(&button, Qt::Key_Space);
    } else if (how == QLatin1String("mouse")) {
        QTest::mouseClick(&button, Qt::LeftButton);
    } else {
        button.click();
    }

    QCOMPARE(clicked.count(), 1);
    QCOMPARE(released.count(), 1);
    QCOMPARE(released.first().first().value<CustomQPushButton *>(), &button);
}

QTEST_MAIN(TestCustomWidgets)
#include "tst_customwidgets.moc"

// SPDX-License-Identifier: MIT
#include "window/StatusLine.h"
#include "window/StatusReport.h"
#include "window/WindowBottomRow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// The row at the bottom of a column, under a stand-in for the answer, with buttons of the number
// the row gets.
struct RowWindow
{
    QWidget window;
    StatusReport status;
    QList<QWidget *> buttons;
    QVBoxLayout *column = new QVBoxLayout(&window);
    std::unique_ptr<WindowBottomRow> row;

    explicit RowWindow(int buttonCount)
    {
        for (int i = 0; i < buttonCount; ++i)
            buttons.append(new QPushButton(QStringLiteral("Button %1").arg(i + 1)));
        row = std::make_unique<WindowBottomRow>(status, buttons);
        column->addWidget(new QLabel(QStringLiteral("The answer")));
        column->addLayout(row->layout());
        window.resize(750, 300);
    }
};

} // namespace

class TestWindowBottomRow final : public QObject
{
    Q_OBJECT

private slots:
    void statusBesideOrAboveTheButtons_data();
    void statusBesideOrAboveTheButtons();
};

// Rows: how many buttons, whether the status line moves above them (and how often it is asked to).
void TestWindowBottomRow::statusBesideOrAboveTheButtons_data()
{
    QTest::addColumn<int>("buttonCount");
    QTest::addColumn<int>("moves");
    QTest::newRow("beside two buttons") << 2 << 0;
    QTest::newRow("above four") << 4 << 1;
    QTest::newRow("above four, asked twice") << 4 << 2;
}

void TestWindowBottomRow::statusBesideOrAboveTheButtons()
{
    QFETCH(int, buttonCount);
    QFETCH(int, moves);
    RowWindow shown(buttonCount);
    for (int i = 0; i < moves; ++i)
        shown.row->moveStatusAbove(shown.column);
    shown.status.say(QStringLiteral("Pasting the answer…"), StatusReport::Tone::Normal);
    shown.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown.window));

    // The buttons keep their order at the right end of the row, the last one at the window's edge.
    const QRect inside = shown.window.contentsRect();
    for (int i = 1; i < buttonCount; ++i)
        QVERIFY(shown.buttons[i - 1]->geometry().right() < shown.buttons[i]->geometry().left());
    QVERIFY(inside.right() - shown.buttons.last()->geometry().right() < 20);
    const QRect line = shown.status.line()->geometry();
    const QRect button = shown.buttons.first()->geometry();
    if (moves == 0) {
        // Beside them, in the left half.
        QVERIFY(line.top() < button.bottom() && button.top() < line.bottom());
        QVERIFY(line.right() <= inside.center().x());
        return;
    }
    // A line of its own between the answer and the buttons, as wide as the window.
    QCOMPARE(shown.column->count(), 3);
    QVERIFY(line.bottom() < button.top());
    QVERIFY(line.width() > inside.width() * 3 / 4);
    // Said nothing, it keeps its height: the buttons do not jump.
    const int buttonTop = button.top();
    shown.status.setShown(false);
    QTest::qWait(0);
    QCOMPARE(shown.buttons.first()->geometry().top(), buttonTop);
}

QTEST_MAIN(TestWindowBottomRow)
#include "tst_windowbottomrow.moc"

// SPDX-License-Identifier: MIT
#include "window/AnswerViewMemory.h"

#include <QList>
#include <QTest>

// Feeds a fresh AnswerViewMemory a list of choices and checks what it gives back. The memory has
// to keep two things: the last choice of any kind, and the last one that was not Changes, which
// stands in where changes cannot be shown. The declaration here lets the views be used as test
// data.
Q_DECLARE_METATYPE(AnswerView)

class TestAnswerViewMemory final : public QObject
{
    Q_OBJECT

private slots:
    void remembersTheLastChoice_data();
    void remembersTheLastChoice();
};

// Rows: the views chosen one after another, and the view a window opens with where it can show
// the changes and where it cannot.
void TestAnswerViewMemory::remembersTheLastChoice_data()
{
    using Views = QList<AnswerView>;
    QTest::addColumn<Views>("chosen");
    QTest::addColumn<AnswerView>("withChanges");
    QTest::addColumn<AnswerView>("withoutChanges");
    QTest::newRow("nothing chosen") << Views{} << AnswerView::Plain << AnswerView::Plain;
    QTest::newRow("formatted") << Views{AnswerView::Formatted} << AnswerView::Formatted << AnswerView::Formatted;
    QTest::newRow("changes: plain stands in") << Views{AnswerView::Changes} << AnswerView::Changes << AnswerView::Plain;
    // Formatted is kept beside the later Changes: with changes possible the window opens with
    // Changes, without them with Formatted.
    QTest::newRow("formatted, then changes")
        << Views{AnswerView::Formatted, AnswerView::Changes} << AnswerView::Changes << AnswerView::Formatted;
    QTest::newRow("changes, then formatted")
        << Views{AnswerView::Changes, AnswerView::Formatted} << AnswerView::Formatted << AnswerView::Formatted;
    QTest::newRow("formatted, changes, plain") << Views{AnswerView::Formatted, AnswerView::Changes, AnswerView::Plain}
                                               << AnswerView::Plain << AnswerView::Plain;
    // Choosing Changes twice must not push out Formatted, as it would if the memory merely kept
    // the previous choice.
    QTest::newRow("formatted, changes, changes")
        << Views{AnswerView::Formatted, AnswerView::Changes, AnswerView::Changes} << AnswerView::Changes
        << AnswerView::Formatted;
}

void TestAnswerViewMemory::remembersTheLastChoice()
{
    QFETCH(QList<AnswerView>, chosen);
    QFETCH(AnswerView, withChanges);
    QFETCH(AnswerView, withoutChanges);
    AnswerViewMemory views;
    for (AnswerView view : chosen)
        views.choose(view);
    // The empty list is handled apart because last() may not be called on it; Plain is the start
    // value.
    QCOMPARE(views.lastChosen(), chosen.isEmpty() ? AnswerView::Plain : chosen.last());
    QCOMPARE(views.remembered(true), withChanges);
    QCOMPARE(views.remembered(false), withoutChanges);
    // Must agree with remembered(false) in every row, hence the same column.
    QCOMPARE(views.plainOrFormatted(), withoutChanges);
}

QTEST_GUILESS_MAIN(TestAnswerViewMemory)
#include "tst_answerviewmemory.moc"

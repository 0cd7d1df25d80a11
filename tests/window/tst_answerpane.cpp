// SPDX-License-Identifier: MIT
#include "window/AnswerPane.h"
#include "window/AnswerViewChoice.h"
#include "window/AnswerViewMemory.h"
#include "window/ChangesLegend.h"
#include "window/CustomQLabel.h"

#include <QApplication>
#include <QBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

// Puts an AnswerPane into a real, exposed window and checks what can be seen of it as text
// arrives. One test sets up a remembered view, perhaps a captured selection and perhaps a request
// for a view, then appends the first text and reads which view, buttons and legend show. The other
// replays a list of steps on the thinking line and then compares its text and state. Both build
// the same small window, which shares its memory of the chosen view with the pane, so each row
// starts from a memory of its own.
Q_DECLARE_METATYPE(AnswerView)

namespace {

// The pane laid out as the window lays it out: its header parts in a row above its views.
struct PaneWindow
{
    // The layouts make the widgets put in them children of this window, which deletes them when
    // the row ends.
    QWidget window;
    // Shared with the pane, so that the test can read afterwards whether the pane wrote a new
    // choice into it.
    std::shared_ptr<AnswerViewMemory> memory = std::make_shared<AnswerViewMemory>();
    AnswerPane *pane = nullptr;
    // Has no parent until the constructor adds it to the column, which then owns it.
    QHBoxLayout *header = new QHBoxLayout;

    explicit PaneWindow(AnswerView chosenBefore = AnswerView::Plain)
    {
        // Chosen before the pane is made, so the earlier choice is there whenever the pane first
        // asks for it.
        memory->choose(chosenBefore);
        pane = new AnswerPane(memory, &window);
        auto *column = new QVBoxLayout(&window);
        header->addWidget(pane->copyLabel());
        header->addWidget(pane->viewChoice());
        header->addWidget(pane->legend());
        column->addLayout(header);
        column->addWidget(pane->views());
    }

    // Compares the caption exactly as shown, so a reworded or translated button is not found and
    // the result is nullptr.
    QPushButton *button(const QString &text) const
    {
        for (QPushButton *candidate : pane->viewChoice()->findChildren<QPushButton *>()) {
            if (candidate->text() == text)
                return candidate;
        }
        return nullptr;
    }
};

} // namespace

class TestAnswerPane final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test fills the rows from the slot with the _data ending and then calls the plain one once
    // for each row, so the two names must change together.
    void showsTheViewItCan_data();
    void showsTheViewItCan();
    void thinkingLineSaysWhatItHolds_data();
    void thinkingLineSaysWhatItHolds();
};

// Rows: the view chosen in an earlier window, whether this one has a captured selection, the view
// it is asked to show (none: it opens with the remembered one), and the view it shows.
void TestAnswerPane::showsTheViewItCan_data()
{
    // The values of a row are matched to the columns by order, and QFETCH looks a column up by its
    // name and type: a change here has to be made in the rows and in the test too.
    QTest::addColumn<AnswerView>("chosenBefore");
    QTest::addColumn<bool>("captured");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<AnswerView>("shown");
    QTest::newRow("plain remembered") << AnswerView::Plain << false << QString() << AnswerView::Plain;
    QTest::newRow("formatted remembered") << AnswerView::Formatted << true << QString() << AnswerView::Formatted;
    QTest::newRow("changes remembered, with a selection")
        << AnswerView::Changes << true << QString() << AnswerView::Changes;
    // Without a selection there is nothing to compare the answer with. Only Changes was chosen
    // before, so no Formatted is remembered and Plain stands in.
    QTest::newRow("changes remembered, without one") << AnswerView::Changes << false << QString() << AnswerView::Plain;
    QTest::newRow("changes asked, with a selection")
        << AnswerView::Formatted << true << QStringLiteral("Changes") << AnswerView::Changes;
    QTest::newRow("changes asked, without one: the remembered plain or formatted")
        << AnswerView::Formatted << false << QStringLiteral("Changes") << AnswerView::Formatted;
    QTest::newRow("changes first (a proofread key)")
        << AnswerView::Plain << true << QStringLiteral("first") << AnswerView::Changes;
    QTest::newRow("changes first, without a selection")
        << AnswerView::Formatted << false << QStringLiteral("first") << AnswerView::Formatted;
}

void TestAnswerPane::showsTheViewItCan()
{
    QFETCH(AnswerView, chosenBefore);
    QFETCH(bool, captured);
    QFETCH(QString, asked);
    QFETCH(AnswerView, shown);
    PaneWindow shownWindow(chosenBefore);
    AnswerPane &pane = *shownWindow.pane;
    shownWindow.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shownWindow.window));
    // Comes before the first text, as does the request for a view below. The selection differs
    // from the answer in one word, "recieve" against "receive".
    if (captured)
        pane.setCapturedSelection(QStringLiteral("I recieve the letter."));
    // An empty value calls neither method, which leaves the pane with the remembered view.
    if (asked == QLatin1String("first"))
        pane.setChangesFirst();
    else if (asked == QLatin1String("Changes"))
        pane.showView(AnswerView::Changes);
    // The choice and the legend wait for the answer's first text.
    QVERIFY(!pane.viewChoice()->isVisible());
    QVERIFY(!pane.legend()->isVisible());
    QVERIFY(!pane.hasAnswer());

    pane.append(QStringLiteral("I receive the letter."));
    QVERIFY(pane.hasAnswer());
    QCOMPARE(pane.shownView(), shown);
    QVERIFY(pane.viewChoice()->isVisible());
    QCOMPARE(pane.viewChoice()->view(), shown);
    // The Changes button depends on the selection, not on the view: in the row "formatted
    // remembered" it can be seen although Formatted is shown.
    QCOMPARE(shownWindow.button(QStringLiteral("Changes"))->isVisible(), captured);
    QCOMPARE(pane.legend()->isVisible(), shown == AnswerView::Changes);
    // Showing is not choosing: the memory keeps what the user chose.
    QCOMPARE(shownWindow.memory->lastChosen(), chosenBefore);
    // The copy icon waits for the whole answer.
    QVERIFY(!pane.copyLabel()->isVisible());
    pane.showCopy();
    QVERIFY(pane.copyLabel()->isVisible());

    // A click chooses: the memory keeps it for the windows after this one.
    QTest::mouseClick(shownWindow.button(QStringLiteral("Formatted")), Qt::LeftButton);
    // In rows that already show Formatted the click changes nothing on the pane, and these checks
    // must still hold.
    QCOMPARE(pane.shownView(), AnswerView::Formatted);
    // Contrast with the check before the click: with Changes remembered, showing Plain left
    // Changes in the memory, while this click replaces it.
    QCOMPARE(shownWindow.memory->lastChosen(), AnswerView::Formatted);
    QVERIFY(!pane.legend()->isVisible());
}

// Steps: "think:<text>" (a piece of thinking), "still" or "done" (the line says the model still
// thinks, or no longer), "click" (the user opens or closes it), "clear" (another request begins).
void TestAnswerPane::thinkingLineSaysWhatItHolds_data()
{
    // The steps run in order; the other columns describe the state after the last of them, not
    // after each one.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<QString>("thinking");
    // The line starts with a triangle, U+25B8 while closed and U+25BE while open, and ends with an
    // ellipsis as long as the model still thinks.
    QTest::newRow("thinking") << QStringList{QStringLiteral("think:Hmm"), QStringLiteral("still")}
                              << QStringLiteral("\u25B8 Thinking\u2026") << false << QStringLiteral("Hmm");
    // Pieces are joined with nothing between them: "Hmm" and ", yes" give "Hmm, yes". The last
    // step drops the ellipsis.
    QTest::newRow("thought") << QStringList{QStringLiteral("think:Hmm"), QStringLiteral("still"),
        QStringLiteral("think:, yes"), QStringLiteral("done")}
                             << QStringLiteral("\u25B8 Thinking") << false << QStringLiteral("Hmm, yes");
    QTest::newRow("opened while thinking")
        << QStringList{QStringLiteral("think:Hmm"), QStringLiteral("still"), QStringLiteral("click")}
        << QStringLiteral("\u25BE Thinking\u2026") << true << QStringLiteral("Hmm");
    QTest::newRow("opened and closed") << QStringList{QStringLiteral("think:Hmm"), QStringLiteral("done"),
        QStringLiteral("click"), QStringLiteral("click")}
                                       << QStringLiteral("\u25B8 Thinking") << false << QStringLiteral("Hmm");
    // Clearing also closes what the click had opened; the empty line stands for a hidden label.
    QTest::newRow("cleared for the next request") << QStringList{QStringLiteral("think:Hmm"), QStringLiteral("done"),
        QStringLiteral("click"), QStringLiteral("clear")}
                                                  << QString() << false << QString();
    // Nothing of the first request is left over: the text is "Well", not "HmmWell".
    QTest::newRow("cleared, then thinking again")
        << QStringList{QStringLiteral("think:Hmm"), QStringLiteral("done"), QStringLiteral("clear"),
               QStringLiteral("think:Well"), QStringLiteral("still")}
        << QStringLiteral("\u25B8 Thinking\u2026") << false << QStringLiteral("Well");
}

void TestAnswerPane::thinkingLineSaysWhatItHolds()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, line);
    QFETCH(bool, expanded);
    QFETCH(QString, thinking);
    PaneWindow shownWindow;
    AnswerPane &pane = *shownWindow.pane;
    shownWindow.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shownWindow.window));
    for (const QString &step : steps) {
        if (step.startsWith(QLatin1String("think:"))) {
            // Takes everything after the first colon, so the thinking itself may hold colons.
            pane.appendThinking(step.section(QLatin1Char(':'), 1));
        } else if (step == QLatin1String("still") || step == QLatin1String("done")) {
            pane.showThinkingLine(step == QLatin1String("still"));
        } else if (step == QLatin1String("click")) {
            // The label is looked up at each click and recognised as the CustomQLabel that is not
            // the copy label. Another CustomQLabel in the window would make this ambiguous, since
            // the last match wins.
            QLabel *label = nullptr;
            for (CustomQLabel *candidate : shownWindow.window.findChildren<CustomQLabel *>()) {
                if (candidate != pane.copyLabel())
                    label = candidate;
            }
            QVERIFY(label);
            QTest::mouseClick(label, Qt::LeftButton);
        } else if (step == QLatin1String("clear")) {
            pane.clearThinking();
        }
    }
    // Made with the first thinking, above the answer's views.
    auto *view = shownWindow.window.findChild<QPlainTextEdit *>(QStringLiteral("thinking"));
    // Must hold after "clear" as well: the view is emptied and hidden but still exists.
    QVERIFY(view);
    // Both corners are mapped to the window, because positions relative to different parents could
    // not be compared.
    QVERIFY(view->mapTo(&shownWindow.window, QPoint()).y() < pane.views()->mapTo(&shownWindow.window, QPoint()).y());
    QCOMPARE(view->toPlainText(), thinking);
    QCOMPARE(pane.isThinkingExpanded(), expanded);
    // The text was compared just before, whether the view is open or closed: closing hides the
    // thinking and does not drop it.
    QCOMPARE(view->isVisible(), expanded);
    QLabel *label = nullptr;
    for (CustomQLabel *candidate : shownWindow.window.findChildren<CustomQLabel *>()) {
        if (candidate != pane.copyLabel())
            label = candidate;
    }
    QVERIFY(label);
    // With an empty expected line only the hiding is checked, and the label's text is left open.
    QCOMPARE(label->isVisible(), !line.isEmpty());
    if (!line.isEmpty())
        QCOMPARE(label->text(), line);
}

// Widgets need a QApplication, which this main creates. The moc file is included below it because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestAnswerPane)
#include "tst_answerpane.moc"

// SPDX-License-Identifier: MIT
#include "window/AnswerPlacing.h"
#include "window/CustomQPushButton.h"
#include "window/StatusLine.h"
#include "window/StatusReport.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace {

using Placement = AnswerPlacing::Placement;
const QString kNormalStyle = QStringLiteral("QLabel { color: #E0E1E3 }");
const QString kErrorStyle = QStringLiteral("QLabel { color: #FFD700 }");

// The buttons beside the status line, as the window lays them out, with an answer to place that
// the test sets, and a placer that keeps what it was asked until the test finishes it.
struct PlacingWindow
{
    QWidget window;
    StatusReport status;
    QString answer = QStringLiteral("Hello, world.");
    AnswerPlacing *placing = new AnswerPlacing(
        status, [this] { return answer; }, &window);
    QList<QPair<QString, Placement>> asked;
    std::function<void(const QString &)> done;

    PlacingWindow()
    {
        auto *row = new QHBoxLayout(&window);
        // Laid out as the window lays them out, which then owns them.
        row->addWidget(status.loader());
        row->addWidget(status.line(), 1);
        row->addWidget(placing->insertButton());
        row->addWidget(placing->replaceButton());
    }

    void offer(bool replaceIsDefault)
    {
        placing->setPlacer(
            [this](const QString &text, Placement where, const std::function<void(const QString &)> &finish) {
                asked.append({text, where});
                done = finish;
            },
            replaceIsDefault);
        placing->updateButtons();
    }

    bool shows(const QWidget *widget) const { return widget->isVisibleTo(&window); }
    bool canPlace() const { return placing->replaceButton()->isEnabled() && placing->insertButton()->isEnabled(); }
};

} // namespace

class TestAnswerPlacing final : public QObject
{
    Q_OBJECT

private slots:
    void offeredWithAPlacer_data();
    void offeredWithAPlacer();
    void enterReplacesWhereThatIsTheDefault_data();
    void enterReplacesWhereThatIsTheDefault();
    void onePlacingAtATime_data();
    void onePlacingAtATime();
    void anEndAfterTheWindowHasGoneIsIgnored();
};

// Rows: whether a placer is given, the answer there is to place; whether the buttons show and can
// be pressed.
void TestAnswerPlacing::offeredWithAPlacer_data()
{
    QTest::addColumn<bool>("placer");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("no placer") << false << "Hello, world." << false << true;
    QTest::newRow("an answer to place") << true << "Hello, world." << true << true;
    QTest::newRow("none yet, or one under way") << true << QString() << true << false;
}

void TestAnswerPlacing::offeredWithAPlacer()
{
    QFETCH(bool, placer);
    PlacingWindow shownWindow;
    QFETCH(QString, answer);
    shownWindow.answer = answer;
    shownWindow.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shownWindow.window));
    QVERIFY(!shownWindow.placing->isOffered());
    if (placer)
        shownWindow.offer(false);
    else
        shownWindow.placing->updateButtons();

    QCOMPARE(shownWindow.placing->isOffered(), placer);
    QTEST(shownWindow.shows(shownWindow.placing->replaceButton()), "shown");
    QTEST(shownWindow.shows(shownWindow.placing->insertButton()), "shown");
    QTEST(shownWindow.canPlace(), "enabled");
    QVERIFY(!shownWindow.placing->replaceButton()->isDefault());
    // Nothing offered, nothing placed: the buttons are gone, and a click does nothing.
    shownWindow.placing->replaceButton()->click();
    QCOMPARE(shownWindow.asked.size(), placer && !answer.isEmpty() ? 1 : 0);
}

// Rows: whether Replace is the default, the key, its modifiers, whether there is an answer to
// place; whether the key replaced the selection.
void TestAnswerPlacing::enterReplacesWhereThatIsTheDefault_data()
{
    QTest::addColumn<bool>("replaceIsDefault");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("replaced");
    const QString answer = QStringLiteral("Hello, world.");
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    QTest::newRow("Return, reviewing") << true << int(Qt::Key_Return) << none << answer << true;
    QTest::newRow("Enter on the keypad, reviewing") << true << int(Qt::Key_Enter) << none << answer << true;
    QTest::newRow("Shift+Return") << true << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << answer
                                  << false;
    QTest::newRow("Ctrl+Return") << true << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ControlModifier) << answer
                                 << false;
    QTest::newRow("another key") << true << int(Qt::Key_Space) << none << answer << false;
    QTest::newRow("nothing to place yet") << true << int(Qt::Key_Return) << none << QString() << false;
    QTest::newRow("Replace not the default") << false << int(Qt::Key_Return) << none << answer << false;
}

void TestAnswerPlacing::enterReplacesWhereThatIsTheDefault()
{
    QFETCH(bool, replaceIsDefault);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, answer);
    QFETCH(bool, replaced);
    PlacingWindow shownWindow;
    shownWindow.answer = answer;
    shownWindow.offer(replaceIsDefault);
    shownWindow.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shownWindow.window));
    QCOMPARE(shownWindow.placing->replaceButton()->isDefault(), replaceIsDefault);

    const QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCOMPARE(shownWindow.placing->takeEnter(&press), replaced);
    QCOMPARE(shownWindow.asked.size(), replaced ? 1 : 0);
    if (replaced) {
        QCOMPARE(shownWindow.asked.first().first, answer);
        QCOMPARE(shownWindow.asked.first().second, Placement::Replace);
    }
}

// Rows: the button pressed, and why the answer did not go in (empty: it did). While it goes in,
// the buttons wait and the status line says so; then the window hears how it went.
void TestAnswerPlacing::onePlacingAtATime_data()
{
    QTest::addColumn<bool>("insert");
    QTest::addColumn<QString>("whyNot");
    QTest::newRow("replaced") << false << QString();
    QTest::newRow("inserted") << true << QString();
    QTest::newRow("not replaced") << false << QStringLiteral("You moved to another window: nothing was pasted.");
    QTest::newRow("not inserted") << true << QStringLiteral("The application did not take the paste.");
}

void TestAnswerPlacing::onePlacingAtATime()
{
    QFETCH(bool, insert);
    QFETCH(QString, whyNot);
    PlacingWindow shownWindow;
    shownWindow.offer(true);
    shownWindow.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shownWindow.window));
    QSignalSpy placed(shownWindow.placing, &AnswerPlacing::placed);
    QSignalSpy notPlaced(shownWindow.placing, &AnswerPlacing::notPlaced);
    AnswerPlacing &placing = *shownWindow.placing;

    CustomQPushButton *button = insert ? placing.insertButton() : placing.replaceButton();
    button->click();
    QCOMPARE(shownWindow.asked.size(), 1);
    QCOMPARE(shownWindow.asked.first().second, insert ? Placement::InsertAfter : Placement::Replace);
    QVERIFY(!shownWindow.canPlace());
    QCOMPARE(shownWindow.status.line()->text(), QStringLiteral("Pasting the answer…"));
    QCOMPARE(shownWindow.status.line()->styleSheet(), kNormalStyle);
    QVERIFY(shownWindow.status.line()->isVisible());
    // A second press, or Enter, while the first is under way asks nothing.
    placing.updateButtons();
    QVERIFY(!shownWindow.canPlace());
    const QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QVERIFY(!placing.takeEnter(&enter));
    QCOMPARE(shownWindow.asked.size(), 1);

    shownWindow.done(whyNot);
    QCOMPARE(placed.size(), whyNot.isEmpty() ? 1 : 0);
    QCOMPARE(notPlaced.size(), whyNot.isEmpty() ? 0 : 1);
    if (whyNot.isEmpty())
        return;
    QCOMPARE(shownWindow.status.line()->text(), whyNot);
    QCOMPARE(shownWindow.status.line()->styleSheet(), kErrorStyle);
    QVERIFY(shownWindow.canPlace());
    button->click();
    QCOMPARE(shownWindow.asked.size(), 2);
}

// The placer may finish after the window has closed and gone: nothing is told then.
void TestAnswerPlacing::anEndAfterTheWindowHasGoneIsIgnored()
{
    std::function<void(const QString &)> done;
    {
        PlacingWindow shownWindow;
        shownWindow.offer(false);
        shownWindow.placing->insertButton()->click();
        QVERIFY(shownWindow.done);
        done = shownWindow.done;
    }
    done(QStringLiteral("The application did not take the paste."));
    done(QString());
}

QTEST_MAIN(TestAnswerPlacing)
#include "tst_answerplacing.moc"

// SPDX-License-Identifier: MIT
#include "window/PromptBox.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

// Plays sequences of typing, sending and Escape on a PromptBox and checks when Escape warns before
// it closes. What decides is whether the box holds text that the user typed and has not sent; text
// the window put in does not count. Each row's steps run in order on one box, the outcome of every
// Escape is collected, and at the end the outcomes, the number of warnings taken back and the
// remaining text are compared.
class TestPromptBoxTyping final : public QObject
{
    Q_OBJECT

private slots:
    void escapeSparesTyping_data();
    void escapeSparesTyping();
};

// Steps: "given:<text>" (the window puts text in), "hold:<text>" (the window puts text in and
// opens the box for it), "open" (a free prompt), "type:<text>", "erase" (one Backspace), "sent"
// (the window sends what the box holds), "cleared" (the conversation goes on: the box is emptied
// for the follow-up) and "escape", whose outcomes are listed in order: "warns" or "closes".
void TestPromptBoxTyping::escapeSparesTyping_data()
{
    // The second column needs one outcome for each "escape" among the steps, in the same order.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("escapes");
    QTest::addColumn<int>("takenBack");
    QTest::addColumn<QString>("promptText");
    const QString escape = QStringLiteral("escape");
    const QString warns = QStringLiteral("warns");
    const QString closes = QStringLiteral("closes");
    QTest::newRow("a prompt key's prompt, read only")
        << QStringList{QStringLiteral("given:Fix"), escape} << QStringList{closes} << 0 << QStringLiteral("Fix");
    QTest::newRow("free prompt, nothing typed")
        << QStringList{QStringLiteral("open"), escape} << QStringList{closes} << 0 << QString();
    // The warning is given once: a second Escape with nothing typed in between closes, and the
    // draft is still in the box.
    QTest::newRow("free prompt, typed") << QStringList{QStringLiteral("open"), QStringLiteral("type:Draft"), escape,
        escape} << QStringList{warns, closes}
                                        << 0 << QStringLiteral("Draft");
    // The "!" withdraws the first warning, so the next Escape warns anew and only the third
    // closes. One warning was taken back, not two.
    QTest::newRow("typing on after the warning takes it back") << QStringList{QStringLiteral("open"),
        QStringLiteral("type:Draft"), escape, QStringLiteral("type:!"), escape,
        escape} << QStringList{warns, warns, closes} << 1 << QStringLiteral("Draft!");
    QTest::newRow("typed, then sent") << QStringList{QStringLiteral("open"), QStringLiteral("type:Draft"),
        QStringLiteral("sent"), escape}
                                      << QStringList{closes} << 0 << QStringLiteral("Draft");
    // Sending covers only what was in the box then: " more" came later and is unsent.
    QTest::newRow("typed again after sending") << QStringList{QStringLiteral("open"), QStringLiteral("type:Draft"),
        QStringLiteral("sent"), QStringLiteral("type: more"), escape}
                                               << QStringList{warns} << 0 << QStringLiteral("Draft more");
    QTest::newRow("nothing selected, nothing typed") << QStringList{QStringLiteral("hold:Shorten:\n\n"), escape}
                                                     << QStringList{closes} << 0 << QStringLiteral("Shorten:\n\n");
    QTest::newRow("nothing selected, typed")
        << QStringList{QStringLiteral("hold:Shorten:\n\n"), QStringLiteral("type:a sentence"), escape}
        << QStringList{warns} << 0 << QStringLiteral("Shorten:\n\na sentence");
    // What counts is the text, not that keys were pressed: after the Backspace the box holds "Fix:
    // " again, just as the window gave it.
    QTest::newRow("typed and erased again")
        << QStringList{QStringLiteral("hold:Fix: "), QStringLiteral("type:x"), QStringLiteral("erase"), escape}
        << QStringList{closes} << 0 << QStringLiteral("Fix: ");
    // The window's own line ends are no typing, and go out as they were given.
    QTest::newRow("CR LF and a no-break space the window put in")
        << QStringList{QStringLiteral("hold:Fix:\r\nA\u00A0B\r\n"), escape} << QStringList{closes} << 0
        << QStringLiteral("Fix:\r\nA\u00A0B\r\n");
    // Once something is typed the line end comes back as LF, while the untouched text of the row
    // before keeps its CR LF.
    QTest::newRow("CR LF, typed after") << QStringList{QStringLiteral("hold:Fix:\r\n"), QStringLiteral("type:text"),
        escape} << QStringList{warns} << 0
                                        << QStringLiteral("Fix:\ntext");
    // The emptied box closes at once, and the first word typed for the follow-up is protected
    // again.
    QTest::newRow("emptied for the follow-up") << QStringList{QStringLiteral("open"), QStringLiteral("type:Draft"),
        QStringLiteral("sent"), QStringLiteral("cleared"), escape, QStringLiteral("type:Next"), escape}
                                               << QStringList{closes, warns} << 0 << QStringLiteral("Next");
}

void TestPromptBoxTyping::escapeSparesTyping()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, escapes);
    QFETCH(int, takenBack);
    QFETCH(QString, promptText);
    PromptBox box;
    // Every row starts read only; "open" lifts that explicitly, and the rows with "hold" rely on
    // holdUnsent() to make typing possible.
    box.setReadOnly(true);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Connected before the first step, so that no signal is missed.
    QSignalSpy takenBackSpy(&box, &PromptBox::warningTakenBack);
    QStringList outcomes;
    for (const QString &step : steps) {
        // Only the first colon separates: "hold:Shorten:\n\n" gives "Shorten:\n\n" with its own
        // colon kept.
        const QString argument = step.section(QLatin1Char(':'), 1);
        if (step.startsWith(QLatin1String("given:"))) {
            box.insertPrompt(argument);
        } else if (step.startsWith(QLatin1String("hold:"))) {
            box.holdUnsent(argument);
        } else if (step == QLatin1String("open")) {
            box.setReadOnly(false);
        } else if (step.startsWith(QLatin1String("type:"))) {
            // Keys go in at the cursor, so it is moved behind the text that is already there;
            // "Shorten:\n\n" and "a sentence" are then joined in that order.
            box.moveCursor(QTextCursor::End);
            QTest::keyClicks(&box, argument);
        } else if (step == QLatin1String("erase")) {
            QTest::keyClick(&box, Qt::Key_Backspace);
        } else if (step == QLatin1String("sent")) {
            // Sending makes the present text the new source, so an Escape right after it finds
            // nothing unsent.
            box.setPromptSource(box.promptText());
        } else if (step == QLatin1String("cleared")) {
            box.clear();
            // The source is emptied together with the box. Left at "Draft", it would no longer
            // match the empty box.
            box.setPromptSource(QString());
        } else if (step == QLatin1String("escape")) {
            outcomes.append(
                box.pressEscape() == PromptBox::Escape::Warns ? QStringLiteral("warns") : QStringLiteral("closes"));
        }
    }
    // Compares the number of outcomes as well as their order, so a missing or an extra Escape
    // fails too.
    QCOMPARE(outcomes, escapes);
    QCOMPARE(takenBackSpy.count(), takenBack);
    QCOMPARE(box.promptText(), promptText);
}

QTEST_MAIN(TestPromptBoxTyping)
#include "tst_promptboxtyping.moc"

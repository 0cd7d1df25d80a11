// SPDX-License-Identifier: MIT
// What keys and the dials' parts of the touch strip show, on their own: no host, no window.
#include "plugin/KeyDisplay.h"

#include <QGuiApplication>
#include <QMap>
#include <QSignalSpy>
#include <QTest>

namespace {

// Both the record and the list of choices are built from this text, so startIndex() looks up the
// same prompt that the dial holds.
const QString kPrompt = QStringLiteral("Rewrite this as a limerick:\n\n{selection}");
const QString kAction = QStringLiteral("io.quillvane.plugin.prompt");

ButtonRecord dial()
{
    ButtonRecord record;
    record.action = kAction;
    record.prompt = kPrompt;
    record.dial = true;
    return record;
}

QList<Preset> choices()
{
    return Presets::dialChoices(kPrompt, QStringLiteral("This key's prompt"), QString());
}

} // namespace

class TestKeyDisplay final : public QObject
{
    Q_OBJECT

private slots:
    void turningGoesRoundAndStaysOffScreen_data();
    void turningGoesRoundAndStaysOffScreen();
    void dialShowsOnTheStripWhatAKeyShowsOnItself();

private:
    QMap<QString, ButtonRecord> m_records;
    // The lambda reads m_records when it is called, so a test can insert a record after m_display
    // is built. m_records is declared first, so it is built before the display and outlives it.
    KeyDisplay m_display{[this](const QString &context) { return m_records.value(context); }};
};

void TestKeyDisplay::turningGoesRoundAndStaysOffScreen_data()
{
    // The rows are worked out from the list's real length, so they stay right when presets are
    // added or removed.
    const int count = int(choices().size());
    QTest::addColumn<QList<int>>("turns");
    QTest::addColumn<int>("steps");

    QTest::newRow("a step on") << QList<int>{1} << 1;
    QTest::newRow("a step back, past the start") << QList<int>{-1} << -1;
    QTest::newRow("round past the end") << QList<int>{count - 1, 2} << count + 1;
    // Three full rounds and two more: one turn can exceed the count several times over, so adding
    // or subtracting the count once would not bring it into range.
    QTest::newRow("many turns at once") << QList<int>{3 * count + 2} << 2;
    QTest::newRow("there and back") << QList<int>{2, -2} << 0;
}

// The strip names the prompt the dial is turned to and where it is; the press sends that one. The
// dial keeps it while another page is shown.
void TestKeyDisplay::turningGoesRoundAndStaysOffScreen()
{
    QFETCH(QList<int>, turns);
    QFETCH(int, steps);
    const QList<Preset> all = choices();
    const int count = int(all.size());
    // With only two choices a step on and a step back would land on the same one, and the rows
    // could not tell the directions apart.
    QVERIFY(count > 2);
    const int start = Presets::startIndex(all, kPrompt);
    // In C++ the remainder of a negative number is negative, hence the second round: from 0, one
    // step back among 5 gives -1, then 4, the last choice.
    const int at = ((start + steps) % count + count) % count;
    const Preset expected = all.at(at);

    // All rows run on the same test object and the display remembers how far a dial was turned, so
    // each row needs a context of its own.
    const QString context = QStringLiteral("DIAL-") + QTest::currentDataTag();
    m_records.insert(context, dial());
    m_display.appeared(context);
    // Watching starts after the dial has appeared, so that only the turns are counted.
    QSignalSpy shown(&m_display, &KeyDisplay::feedbackChanged);
    for (const int ticks : turns)
        m_display.turn(context, ticks);
    // One update for each call of turn(), however many ticks it carries.
    QCOMPARE(shown.count(), turns.size());
    const QJsonObject strip = shown.last().at(1).toJsonObject();
    QCOMPARE(strip.value("name").toString(), expected.name);
    QCOMPARE(strip.value("detail").toString(), QStringLiteral("%1 of %2").arg(at + 1).arg(count));
    QVERIFY(strip.value("icon").toString().startsWith("data:image/png;base64,"));

    m_display.disappeared(context);
    m_display.appeared(context);
    const ButtonRecord pressed = m_display.asTurned(context);
    QCOMPARE(pressed.preset, expected.id);
    // A choice with an empty id stands for the dial's own prompt, so the record must then still
    // hold kPrompt.
    QCOMPARE(pressed.prompt, expected.id.isEmpty() ? kPrompt : expected.prompt);
}

// A key shows its busy animation and its check mark itself; a dial's strip shows the animation in
// its icon, then says it is done, as the host has no check mark for a dial. The alert both have.
void TestKeyDisplay::dialShowsOnTheStripWhatAKeyShowsOnItself()
{
    ButtonRecord key = dial();
    key.dial = false;
    m_records.insert("KEY", key);
    m_records.insert("DIAL", dial());
    m_display.appeared("KEY");
    m_display.appeared("DIAL");
    QSignalSpy images(&m_display, &KeyDisplay::imageChanged);
    QSignalSpy strips(&m_display, &KeyDisplay::feedbackChanged);
    QSignalSpy oks(&m_display, &KeyDisplay::okShown);
    QSignalSpy alerts(&m_display, &KeyDisplay::alertShown);

    KeyFeedback &feedback = m_display.feedback();
    const KeyFeedback::Ticket onKey = feedback.begin("KEY", kAction);
    const KeyFeedback::Ticket onDial = feedback.begin("DIAL", kAction);
    // In both signals argument 0 is the context; in feedbackChanged argument 1 is what the strip
    // shows.
    QTRY_VERIFY(!images.isEmpty() && !strips.isEmpty());
    QCOMPARE(images.first().at(0).toString(), QStringLiteral("KEY"));
    const QJsonObject working = strips.first().at(1).toJsonObject();
    QCOMPARE(strips.first().at(0).toString(), QStringLiteral("DIAL"));
    QCOMPARE(working.value("detail").toString(), QStringLiteral("Working\u2026"));
    QVERIFY(!working.value("icon").toString().isEmpty());
    // The dial's animation must not come out as a key image as well.
    for (const QList<QVariant> &image : std::as_const(images))
        QCOMPARE(image.at(0).toString(), QStringLiteral("KEY"));

    feedback.end(onKey, RequestOutcome::Answered);
    feedback.end(onDial, RequestOutcome::Answered);
    QTRY_COMPARE(oks.count(), 1);
    QCOMPARE(oks.first().at(0).toString(), QStringLiteral("KEY"));
    // Animation updates come before this one, so the latest is polled until it says so.
    QTRY_VERIFY(strips.last().at(1).toJsonObject().value("detail").toString() == QStringLiteral("Done"));
    QCOMPARE(strips.last().at(0).toString(), QStringLiteral("DIAL"));

    feedback.alert("DIAL");
    QTRY_COMPARE(alerts.count(), 1);
    QCOMPARE(alerts.first().at(0).toString(), QStringLiteral("DIAL"));
}

QTEST_MAIN(TestKeyDisplay)
#include "tst_keydisplay.moc"

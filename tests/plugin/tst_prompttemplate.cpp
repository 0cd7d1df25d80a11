// SPDX-License-Identifier: MIT
// A key's prompt with its placeholders, as the text that goes out: only the prompt is read for
// placeholders, never the selection or the clipboard put into it.
#include "plugin/PromptTemplate.h"

#include <QTest>

namespace {

// Friday, 18 December 2026, 14:05 local time.
const QDateTime kNow(QDate(2026, 12, 18), QTime(14, 5, 30));

PromptTemplate::Values values(const QString &selection, const QString &clipboard, const QString &app = QString(),
    const QLocale &locale = QLocale(QLocale::English, QLocale::UnitedKingdom))
{
    return {selection, clipboard, app, kNow, locale};
}

} // namespace

class TestPromptTemplate final : public QObject
{
    Q_OBJECT

private slots:
    void expand_data();
    void expand();
    void withoutSelection_data();
    void withoutSelection();
};

void TestPromptTemplate::expand_data()
{
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("app");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("capture");
    QTest::addColumn<QString>("sent");

    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    const QLocale german(QLocale::German, QLocale::Germany);
    QTest::newRow("no placeholder: the selection after a blank line")
        << "Fix the spelling:"
        << "teh cat"
        << "clip"
        << "" << uk << true << "Fix the spelling:\n\nteh cat";
    QTest::newRow("selection in the middle") << "Translate \"{selection}\" into French."
                                             << "the cat"
                                             << ""
                                             << "" << uk << true << "Translate \"the cat\" into French.";
    QTest::newRow("selection twice") << "{selection} / {selection}"
                                     << "a"
                                     << ""
                                     << "" << uk << true << "a / a";
    QTest::newRow("selection holding placeholders stays as selected")
        << "Check: {selection}"
        << "{clipboard} {{x}} {date}"
        << "SECRET"
        << "" << uk << true << "Check: {clipboard} {{x}} {date}";
    QTest::newRow("clipboard holding placeholders stays as copied") << "{clipboard} then {selection}"
                                                                    << "sel"
                                                                    << "{selection}"
                                                                    << "" << uk << true << "{selection} then sel";
    QTest::newRow("clipboard and selection")
        << "Answer the mail:\n{clipboard}\nusing my notes:\n{selection}"
        << "notes"
        << "Dear Ann,"
        << "" << uk << true << "Answer the mail:\nDear Ann,\nusing my notes:\nnotes";
    QTest::newRow("clipboard alone: no capture, nothing appended") << "Summarise: {clipboard}"
                                                                   << ""
                                                                   << "long text"
                                                                   << "" << uk << false << "Summarise: long text";
    QTest::newRow("clipboard empty") << "Summarise: {clipboard}"
                                     << ""
                                     << ""
                                     << "" << uk << false << "Summarise: ";
    QTest::newRow("date and time, English") << "On {date} at {time}:"
                                            << "x"
                                            << ""
                                            << "" << uk << true << "On Friday, 18 December 2026 at 14:05:\n\nx";
    QTest::newRow("date and time, German") << "{date} {time}"
                                           << "x"
                                           << ""
                                           << "" << german << true << "Freitag, 18. Dezember 2026 14:05\n\nx";
    QTest::newRow("app") << "Reply as fits {app}: {selection}"
                         << "hi"
                         << ""
                         << "Thunderbird" << uk << true << "Reply as fits Thunderbird: hi";
    QTest::newRow("app unknown") << "[{app}] {selection}"
                                 << "hi"
                                 << ""
                                 << "" << uk << true << "[] hi";
    QTest::newRow("escaped braces") << "Use {{ and }} in {{selection}}"
                                    << "s"
                                    << ""
                                    << "" << uk << true << "Use { and } in {selection}\n\ns";
    QTest::newRow("escaped around a placeholder") << "{{{selection}}}"
                                                  << "s"
                                                  << ""
                                                  << "" << uk << true << "{s}";
    QTest::newRow("unknown name stays") << "Keep {name} and {Selection} and { selection }"
                                        << "s"
                                        << ""
                                        << "" << uk << true << "Keep {name} and {Selection} and { selection }\n\ns";
    QTest::newRow("unclosed and lone braces") << "a { b } c {selection"
                                              << "s"
                                              << ""
                                              << "" << uk << true << "a { b } c {selection\n\ns";
    QTest::newRow("escaped clipboard is no clipboard") << "{{clipboard}}"
                                                       << "s"
                                                       << "clip"
                                                       << "" << uk << true << "{clipboard}\n\ns";
    QTest::newRow("empty prompt") << ""
                                  << "s"
                                  << ""
                                  << "" << uk << true << "\n\ns";
    QTest::newRow("characters outside the BMP kept") << "\U0001F375 {selection} \U0001F375"
                                                     << "\U0001F36A"
                                                     << ""
                                                     << "" << uk << true << "\U0001F375 \U0001F36A \U0001F375";
}

void TestPromptTemplate::expand()
{
    QFETCH(QString, prompt);
    QFETCH(QString, selection);
    QFETCH(QString, clipboard);
    QFETCH(QString, app);
    QFETCH(QLocale, locale);
    QFETCH(bool, capture);
    QFETCH(QString, sent);

    const PromptTemplate expanded(prompt);
    QCOMPARE(expanded.needsCapture(), capture);
    QCOMPARE(expanded.expand(values(selection, clipboard, app, locale)), sent);
}

void TestPromptTemplate::withoutSelection_data()
{
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("caret");

    QTest::newRow("no placeholder: after a blank line") << "Shorten:"
                                                        << "Shorten:\n\n"
                                                        << qsizetype(10);
    QTest::newRow("in the middle") << "Translate \"{selection}\" into {clipboard}."
                                   << "Translate \"\" into French." << qsizetype(11);
    QTest::newRow("twice: the first place") << "{selection}, again {selection}"
                                            << ", again " << qsizetype(0);
}

void TestPromptTemplate::withoutSelection()
{
    QFETCH(QString, prompt);
    QFETCH(QString, text);
    QFETCH(qsizetype, caret);

    const PromptTemplate::Opening opening = PromptTemplate(prompt).withoutSelection(values(QString(), "French"));
    QCOMPARE(opening.text, text);
    QCOMPARE(opening.selectionAt, caret);
}

QTEST_GUILESS_MAIN(TestPromptTemplate)
#include "tst_prompttemplate.moc"

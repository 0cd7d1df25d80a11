// SPDX-License-Identifier: MIT
// Cost of one rendering of a formatted answer: a streamed answer is parsed and laid out again
// whole, at most every 100 ms (less often when a rendering takes longer than 25 ms). Answers
// longer than 4 KiB are parsed on a thread of their own; the layout is the view's, on the GUI
// thread, in blocks of at most a few thousand characters.
#include "window/AnswerDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPalette>
#include <QTest>

class BenchFormatting final : public QObject
{
    Q_OBJECT

private slots:
    void renderAnswer_data();
    void renderAnswer();
};

void BenchFormatting::renderAnswer_data()
{
    // A section of the kind assistants write: a heading, prose, a list, code and a table.
    const QString section = QStringLiteral(
        "### Step\n\nSome **bold** words, some *emphasis*, `inline code` and [a link](https://example.test/).\n\n"
        "- first point\n- second point\n  - nested point\n\n"
        "```cpp\nint main()\n{\n    return 0;\n}\n```\n\n"
        "| Name | Value |\n|---|---|\n| a | 1 |\n| b | 2 |\n\n");
    QTest::addColumn<QString>("markdown");
    for (int kib : {2, 20, 100}) {
        const int copies = kib * 1024 / int(section.size()) + 1;
        QTest::addRow("%d KiB", kib) << section.repeated(copies);
    }
    // Runs of marks that Qt's reader takes quadratic time over: such an answer is shown as text.
    for (const char *unit : {"*a", "~a", "`a"}) {
        for (int characters : {10000, 40000, 100000})
            QTest::addRow("%s%s... %d characters", unit, unit, characters)
                << QString::fromLatin1(unit).repeated(characters / 2);
    }
    QTest::addRow("2 MiB on one line")
        << QStringLiteral("the quick brown fox jumps over the lazy dog ").repeated(2 * 1024 * 1024 / 44);
}

void BenchFormatting::renderAnswer()
{
    QFETCH(QString, markdown);
    QBENCHMARK
    {
        AnswerDocument *document = AnswerDocument::fromMarkdown(markdown, QApplication::font(), QPalette());
        document->setTextWidth(760);
        document->documentLayout()->documentSize();
        delete document;
    }
}

QTEST_MAIN(BenchFormatting)
#include "bench_formatting.moc"

// SPDX-License-Identifier: MIT
#include "window/AnswerDocument.h"

#include <QFont>
#include <QPalette>
#include <QTest>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>

#include <memory>

namespace {

const QColor kDarkBase(0x19, 0x23, 0x2D);
const QColor kDarkText(0xE0, 0xE1, 0xE3);
const QColor kDarkLink(0x25, 0x9A, 0xE9);

QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Base, kDarkBase);
    palette.setColor(QPalette::Text, kDarkText);
    return palette;
}

QPalette lightPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Link, QColor(0x00, 0x00, 0xCC));
    return palette;
}

// Perceived brightness difference, enough to tell whether text reads on a background.
int contrast(const QColor &a, const QColor &b)
{
    return qAbs(qGray(a.rgb()) - qGray(b.rgb()));
}

std::unique_ptr<AnswerDocument> render(const QString &markdown, const QPalette &palette = darkPalette())
{
    return std::unique_ptr<AnswerDocument>(AnswerDocument::fromMarkdown(markdown, QFont(), palette));
}

} // namespace

// How an answer's Markdown becomes the document the formatted view shows.
class TestAnswerDocument final : public QObject
{
    Q_OBJECT

private slots:
    void rendersAnyAnswer_data();
    void rendersAnyAnswer();
    void codeSitsInShadedBoxes_data();
    void codeSitsInShadedBoxes();
    void linksReadOnTheBackground_data();
    void linksReadOnTheBackground();
    void tableHeadersAreBoldWithoutBlankLines();
    void slowMarksAreShownAsText_data();
    void slowMarksAreShownAsText();
    void longBlocksAreBroken();
};

void TestAnswerDocument::rendersAnyAnswer_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("plain words") << QStringLiteral("Just words.") << QStringLiteral("Just words.");
    QTest::newRow("emphasis") << QStringLiteral("A **bold** and *light* ~~gone~~ word")
                              << QStringLiteral("A bold and light gone word");
    QTest::newRow("image with description")
        << QStringLiteral("See ![a chart](https://example.test/c.png) here") << QStringLiteral("See [a chart] here");
    QTest::newRow("image without description")
        << QStringLiteral("See ![](https://example.test/c.png) here") << QStringLiteral("See  here");
    QTest::newRow("image in a link") << QStringLiteral("[![logo](/tmp/logo.png)](https://example.test/)")
                                     << QStringLiteral("[logo]");
    QTest::newRow("raw HTML stays text") << QStringLiteral("<b>not bold</b> <img src=\"http://example.test/x.png\">")
                                         << QStringLiteral("<b>not bold</b> <img src=\"http://example.test/x.png\">");
    QTest::newRow("unclosed bold") << QStringLiteral("A **half") << QStringLiteral("A **half");
    QTest::newRow("unclosed code fence") << QStringLiteral("Code:\n\n```\nlet x") << QStringLiteral("Code:\n\nlet x\n");
    QTest::newRow("code first and last") << QStringLiteral("```\na\n```\n\ntext\n\n```\nb\n```")
                                         << QStringLiteral("\na\n\ntext\n\nb\n");
    QTest::newRow("code in a list") << QStringLiteral("- item\n\n  ```\n  code\n  ```\n- next")
                                    << QStringLiteral("item\n\ncode\n\nnext");
    QTest::newRow("code in a quote") << QStringLiteral("> ```\n> quoted code\n> ```")
                                     << QStringLiteral("\nquoted code\n");
    QTest::newRow("nested lists") << QStringLiteral("1. one\n   - a\n     - b\n2. two")
                                  << QStringLiteral("one\na\nb\ntwo");
    QTest::newRow("only marks") << QStringLiteral("**\n\n---\n\n```\n```") << QStringLiteral("**\n");
}

void TestAnswerDocument::rendersAnyAnswer()
{
    QFETCH(QString, markdown);
    QFETCH(QString, shown);
    const auto document = render(markdown);
    QCOMPARE(document->toPlainText(), shown);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            QVERIFY(!it.fragment().charFormat().isImageFormat());
    }
}

void TestAnswerDocument::codeSitsInShadedBoxes_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<int>("boxes");
    QTest::newRow("fenced") << QStringLiteral("Before\n\n```cpp\nint a;\nint b;\n```\n\nAfter") << 1;
    QTest::newRow("indented") << QStringLiteral("Before\n\n    int a;\n    int b;\n\nAfter") << 1;
    QTest::newRow("two blocks") << QStringLiteral("```\na\n```\n\nbetween\n\n```\nb\n```") << 2;
    QTest::newRow("in a list") << QStringLiteral("- item\n\n  ```\n  code\n  ```") << 1;
    QTest::newRow("no code") << QStringLiteral("Only `inline` code") << 0;
}

void TestAnswerDocument::codeSitsInShadedBoxes()
{
    QFETCH(QString, markdown);
    QFETCH(int, boxes);
    const auto document = render(markdown);
    int found = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const bool code = block.blockFormat().hasProperty(QTextFormat::BlockCodeLanguage);
        QTextFrame *frame = QTextCursor(block).currentFrame();
        const bool boxed = frame != document->rootFrame() && !qobject_cast<QTextTable *>(frame);
        QCOMPARE(boxed, code);
        if (!code)
            continue;
        const QColor shade = frame->frameFormat().background().color();
        QVERIFY2(shade != kDarkBase && contrast(shade, kDarkBase) < 40, qPrintable(shade.name()));
        QVERIFY2(contrast(kDarkText, shade) > 120, qPrintable(shade.name()));
        QVERIFY(frame->frameFormat().padding() > 0);
        found += block == frame->firstCursorPosition().block() ? 1 : 0;
    }
    QCOMPARE(found, boxes);
    // Inline code is shaded the same way, as a span.
    if (markdown.contains(QLatin1String("`inline`"))) {
        const int at = document->toPlainText().indexOf(QLatin1String("inline"));
        QTextCursor cursor(document.get());
        cursor.setPosition(at + 1);
        QVERIFY(cursor.charFormat().background().style() != Qt::NoBrush);
    }
}

void TestAnswerDocument::linksReadOnTheBackground_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<QColor>("link");
    QTest::newRow("dark") << darkPalette() << kDarkLink;
    QTest::newRow("light") << lightPalette() << QColor(0x00, 0x00, 0xCC);
}

void TestAnswerDocument::linksReadOnTheBackground()
{
    QFETCH(QPalette, palette);
    QFETCH(QColor, link);
    const auto document
        = render(QStringLiteral("Go to [the page](https://example.test/) or https://example.test/b"), palette);
    int links = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isAnchor())
                continue;
            ++links;
            QCOMPARE(format.foreground().color(), link);
            QVERIFY(contrast(format.foreground().color(), palette.color(QPalette::Base)) > 70);
        }
    }
    QCOMPARE(links, 2);
}

void TestAnswerDocument::tableHeadersAreBoldWithoutBlankLines()
{
    // After a quote, Qt's reader starts the first header cell with an empty line.
    const auto document = render(QStringLiteral("> quoted\n\n| Day | Room |\n|---|---|\n| Thursday | 4B |"));
    QTextTable *table = nullptr;
    for (QTextFrame *frame : document->rootFrame()->childFrames())
        table = table ? table : qobject_cast<QTextTable *>(frame);
    QVERIFY(table);
    QCOMPARE(table->rows(), 2);
    for (int column = 0; column < 2; ++column) {
        const QTextTableCell header = table->cellAt(0, column);
        const QTextBlock first = header.firstCursorPosition().block();
        QCOMPARE(first, header.lastCursorPosition().block());
        QCOMPARE(first.text(), column == 0 ? QStringLiteral("Day") : QStringLiteral("Room"));
        QCOMPARE(first.begin().fragment().charFormat().fontWeight(), int(QFont::Bold));
        QCOMPARE(table->cellAt(1, column).firstCursorPosition().charFormat().fontWeight() == QFont::Bold, false);
    }
    QVERIFY(table->format().borderCollapse());
    QVERIFY(table->format().cellPadding() > 0);
    QVERIFY(contrast(table->format().borderBrush().color(), kDarkBase) < 80);
}

void TestAnswerDocument::slowMarksAreShownAsText_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<bool>("asText");
    const QString sane = QStringLiteral("A **bold** and *light* ~~gone~~ `code` word.\n\n* one\n* two\n\n---\n\n");
    QTest::newRow("emphasis, a list and a rule") << sane.repeated(20) << false;
    QTest::newRow("a code block full of stars")
        << QStringLiteral("```\n%1\n```\n").arg(QStringLiteral("*a").repeated(2000)) << false;
    QTest::newRow("a table of bold cells")
        << QStringLiteral("| a | b |\n|---|---|\n") + QStringLiteral("| **x** | **y** |\n").repeated(200) << false;
    QTest::newRow("*a*a") << QStringLiteral("*a").repeated(2000) << true;
    QTest::newRow("~a~a over two lines") << QStringLiteral("~a").repeated(300) + QStringLiteral("\n")
            + QStringLiteral("~a").repeated(300)
                                         << true;
    QTest::newRow("`a`a after a sane paragraph") << sane + QStringLiteral("`a").repeated(300) << true;
    QTest::newRow("longer than 256 KiB") << sane.repeated(256 * 1024 / int(sane.size()) + 1) << true;
}

// Qt's reader would take minutes: such an answer is its text, every character shown as it came.
void TestAnswerDocument::slowMarksAreShownAsText()
{
    QFETCH(QString, markdown);
    QFETCH(bool, asText);
    const auto document = render(markdown);
    QString shown = document->toRawText().replace(QChar::ParagraphSeparator, u'\n');
    if (asText) {
        QCOMPARE(shown.remove(u'\n'), QString(markdown).remove(u'\n'));
    } else {
        // Read as Markdown: no mark, fence or table rule is left as it was written.
        for (const char *written : {"**", "```", "|---|", "~~"})
            QVERIFY2(!shown.contains(QLatin1String(written)), written);
    }
}

// Qt lays a block out whole; the view does it on the GUI thread. Every character stays.
void TestAnswerDocument::longBlocksAreBroken()
{
    const QString words = QStringLiteral("the quick brown fox jumps over the lazy dog ").repeated(1000);
    const auto document = render(words);
    QVERIFY(document->blockCount() > 5);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        QVERIFY2(block.length() <= 2 * AnswerDocument::kLongBlockLength, qPrintable(QString::number(block.length())));
    QCOMPARE(document->toRawText().remove(QChar::ParagraphSeparator), words.trimmed());
}

QTEST_MAIN(TestAnswerDocument)
#include "tst_answerdocument.moc"

// SPDX-License-Identifier: MIT
#include "window/AnswerDocument.h"

#include <QFont>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>
#include <QVariant>
#include <QVector>

#include <iterator>

namespace {

// Raw HTML stays text: an answer explaining HTML shows its tags instead of swallowing them.
const QTextDocument::MarkdownFeatures kFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML);

// Links on a dark background: the accent of the dark style sheet, readable on #19232D.
const QColor kDarkLinkColour(0x25, 0x9A, 0xE9);
// How far code backgrounds, table rules and quotes move from the page's background towards its
// text colour.
constexpr qreal kCodeShade = 0.14;
constexpr qreal kRuleShade = 0.3;
constexpr qreal kQuoteShade = 0.7;
constexpr qreal kCodePadding = 6;
constexpr qreal kCodeMargin = 4;
constexpr qreal kCellPadding = 4;

struct Span
{
    int start = 0;
    int length = 0;
    QString text;
};

QColor blend(const QColor &from, const QColor &to, qreal share)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * share,
        from.greenF() + (to.greenF() - from.greenF()) * share, from.blueF() + (to.blueF() - from.blueF()) * share);
}

QTextCursor selectSpan(QTextDocument *document, int start, int length)
{
    QTextCursor cursor(document);
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    return cursor;
}

// Qt's image handler, asked for an image's size, reads the named file itself when the document
// yields nothing; "\\host\share\x.png" would then reach out to another machine. No image object
// is left for it to ask about.
void replaceImages(QTextDocument *document)
{
    QVector<Span> images;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat()) {
                const QString alt = fragment.charFormat().stringProperty(QTextFormat::ImageAltText);
                images.append({fragment.position(), fragment.length(), alt});
            }
        }
    }
    QTextCharFormat altFormat;
    altFormat.setFontItalic(true);
    for (auto it = images.crbegin(); it != images.crend(); ++it) {
        QTextCursor cursor = selectSpan(document, it->start, it->length);
        cursor.insertText(it->text.isEmpty() ? QString() : QLatin1Char('[') + it->text + QLatin1Char(']'), altFormat);
    }
}

QVector<QTextTable *> tables(QTextFrame *frame)
{
    QVector<QTextTable *> found;
    const auto children = frame->childFrames();
    for (QTextFrame *child : children) {
        if (auto *table = qobject_cast<QTextTable *>(child))
            found.append(table);
        found += tables(child);
    }
    return found;
}

// Qt's Markdown reader draws tables with raised double borders and no padding, which look
// cramped and bright on a dark page: one thin rule between cells instead. After a quote it also
// starts the first header cell with an empty line; the header row is set in bold again.
void styleTables(QTextDocument *document, const QColor &rule)
{
    const auto found = tables(document->rootFrame());
    for (QTextTable *table : found) {
        QTextTableFormat format = table->format();
        format.setBorder(1);
        format.setBorderBrush(rule);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(true);
        format.setCellSpacing(0);
        format.setCellPadding(kCellPadding);
        table->setFormat(format);

        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        QTextBlockFormat tight;
        tight.setTopMargin(0);
        tight.setBottomMargin(0);
        for (int column = 0; column < table->columns(); ++column) {
            const QTextTableCell cell = table->cellAt(0, column);
            QTextCursor cursor = cell.firstCursorPosition();
            while (cursor.block().length() == 1 && cursor.position() < cell.lastPosition())
                cursor.deleteChar();
            cursor.mergeBlockFormat(tight);
            cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(bold);
        }
    }
}

// An empty block that holds nothing but the place next to a frame takes no room.
void collapseIfEmpty(QTextBlock block)
{
    if (!block.isValid() || block.length() > 1)
        return;
    QTextBlockFormat collapsed;
    collapsed.setLineHeight(0, QTextBlockFormat::FixedHeight);
    QTextCursor(block).setBlockFormat(collapsed);
}

// Code keeps its monospace font and gets a shaded box with some room around the text; the lines
// of one code block, each a block of its own, go into one frame.
void boxCodeBlocks(QTextDocument *document, const QColor &background)
{
    QVector<Span> runs;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (!block.blockFormat().hasProperty(QTextFormat::BlockCodeLanguage))
            continue;
        const int end = block.position() + block.length() - 1;
        if (!runs.isEmpty() && runs.last().start + runs.last().length + 1 == block.position())
            runs.last().length = end - runs.last().start;
        else
            runs.append({block.position(), end - block.position(), {}});
    }
    QTextFrameFormat box;
    box.setBackground(background);
    box.setPadding(kCodePadding);
    box.setTopMargin(kCodeMargin);
    box.setBottomMargin(kCodeMargin);
    for (auto it = runs.crbegin(); it != runs.crend(); ++it) {
        const QTextBlockFormat codeFormat = document->findBlock(it->start).blockFormat();
        // The frame takes the selected lines and leaves an empty block on either side of it;
        // its own first line comes without the code block's format.
        const QTextFrame *frame = selectSpan(document, it->start, it->length).insertFrame(box);
        frame->firstCursorPosition().setBlockFormat(codeFormat);
        collapseIfEmpty(frame->firstCursorPosition().block().previous());
        collapseIfEmpty(frame->lastCursorPosition().block().next());
    }
}

// Qt's Markdown reader colours links with the application's link colour (dark blue, unreadable
// on the dark sheet) and gives code a monospace font but no background.
void colourForPalette(QTextDocument *document, const QPalette &palette)
{
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    const QColor codeBackground = blend(base, text, kCodeShade);
    const QColor link = base.lightnessF() < 0.5 ? kDarkLinkColour : palette.color(QPalette::Link);

    QVector<Span> links;
    QVector<Span> inlineCode;
    QVector<Span> quotes;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat blockFormat = block.blockFormat();
        const bool codeBlock = blockFormat.hasProperty(QTextFormat::BlockCodeLanguage);
        if (blockFormat.intProperty(QTextFormat::BlockQuoteLevel) > 0)
            quotes.append({block.position(), block.length() - 1, {}});
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isAnchor())
                links.append({fragment.position(), fragment.length(), {}});
            else if (!codeBlock && format.fontFixedPitch())
                inlineCode.append({fragment.position(), fragment.length(), {}});
        }
    }

    QTextCharFormat quoteFormat;
    quoteFormat.setForeground(blend(base, text, kQuoteShade));
    for (const Span &span : quotes)
        selectSpan(document, span.start, span.length).mergeCharFormat(quoteFormat);
    QTextCharFormat linkFormat;
    linkFormat.setForeground(link);
    for (const Span &span : links)
        selectSpan(document, span.start, span.length).mergeCharFormat(linkFormat);
    QTextCharFormat codeFormat;
    codeFormat.setBackground(codeBackground);
    for (const Span &span : inlineCode)
        selectSpan(document, span.start, span.length).mergeCharFormat(codeFormat);

    styleTables(document, blend(base, text, kRuleShade));
    boxCodeBlocks(document, codeBackground);
}

// The marks whose runs make the reader slow; "_" and brackets do not.
constexpr char16_t kSlowMarks[] = {u'*', u'~', u'`'};

bool isFence(QStringView line)
{
    const QStringView trimmed = line.trimmed();
    return trimmed.startsWith(u"```") || trimmed.startsWith(u"~~~");
}

bool isTableRow(QStringView line)
{
    return line.trimmed().startsWith(u'|');
}

// A list item's or a rule's mark at the start of a line keeps its meaning.
bool isLineMark(QStringView line, qsizetype at)
{
    for (qsizetype i = 0; i < at; ++i) {
        if (line.at(i) != u' ' && line.at(i) != u'\t')
            return false;
    }
    return at + 1 >= line.size() || line.at(at + 1) == u' ' || line.at(at + 1) == line.at(at);
}

// The lines of one paragraph (or one table row), each with its line end.
QString escapeMarks(const QList<QStringView> &lines)
{
    int counts[std::size(kSlowMarks)] = {};
    for (QStringView line : lines) {
        for (size_t m = 0; m < std::size(kSlowMarks); ++m)
            counts[m] += int(line.count(QChar(kSlowMarks[m])));
    }
    QString out;
    for (QStringView line : lines) {
        qsizetype backslashes = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line.at(i);
            for (size_t m = 0; m < std::size(kSlowMarks); ++m) {
                if (c == QChar(kSlowMarks[m]) && counts[m] > AnswerDocument::kMaxMarksPerParagraph
                    && backslashes % 2 == 0 && !isLineMark(line, i))
                    out += u'\\';
            }
            backslashes = c == u'\\' ? backslashes + 1 : 0;
            out += c;
        }
    }
    return out;
}

// Where a text of one block is broken: before a word once the block has kLongBlockLength
// characters, or where a word longer than that reaches twice that.
QVector<qsizetype> longBlockBreaks(QStringView text)
{
    QVector<qsizetype> breaks;
    qsizetype run = 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        ++run;
        const bool wordStarts = text.at(i - 1).isSpace() && !text.at(i).isSpace();
        const bool soft = wordStarts && run >= AnswerDocument::kLongBlockLength;
        const bool hard = run >= 2 * AnswerDocument::kLongBlockLength && !text.at(i).isLowSurrogate();
        if (soft || hard) {
            breaks.append(i);
            run = 0;
        }
    }
    return breaks;
}

// A plain text broken as breakLongBlocks breaks a document, before it becomes one: a break put
// into a long block costs the document time that grows with the block.
QString withLongLinesBroken(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / AnswerDocument::kLongBlockLength + 1);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        end = end < 0 ? text.size() : end + 1;
        const QStringView line = QStringView(text).mid(start, end - start);
        qsizetype from = 0;
        for (const qsizetype at : longBlockBreaks(line)) {
            out += line.mid(from, at - from);
            out += QChar::ParagraphSeparator;
            from = at;
        }
        out += line.mid(from);
        start = end;
    }
    return out;
}

// The blocks of a rendered document, broken as longBlockBreaks says, last first so earlier
// positions hold.
void breakLongBlocks(QTextDocument *document)
{
    QVector<int> breaks;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.length() <= AnswerDocument::kLongBlockLength)
            continue;
        for (const qsizetype at : longBlockBreaks(block.text()))
            breaks.append(block.position() + int(at));
    }
    for (auto it = breaks.crbegin(); it != breaks.crend(); ++it) {
        QTextCursor cursor(document);
        cursor.setPosition(*it);
        cursor.insertBlock();
    }
}

} // namespace

QString AnswerDocument::withSlowMarksEscaped(const QString &markdown)
{
    QString out;
    out.reserve(markdown.size());
    QList<QStringView> paragraph;
    const auto flush = [&] {
        out += escapeMarks(paragraph);
        paragraph.clear();
    };
    bool inFence = false;
    qsizetype start = 0;
    while (start < markdown.size()) {
        qsizetype end = markdown.indexOf(u'\n', start);
        end = end < 0 ? markdown.size() : end + 1;
        const QStringView line = QStringView(markdown).mid(start, end - start);
        start = end;
        if (isFence(line)) {
            flush();
            inFence = !inFence;
            out += line;
        } else if (inFence) {
            out += line;
        } else if (line.trimmed().isEmpty() || isTableRow(line)) {
            flush();
            paragraph.append(line);
            flush();
        } else {
            paragraph.append(line);
        }
    }
    flush();
    return out;
}

AnswerDocument::AnswerDocument(QObject *parent)
    : QTextDocument(parent)
{
    // Replaced whole by the next rendering; an undo history would only hold memory.
    setUndoRedoEnabled(false);
}

AnswerDocument *AnswerDocument::fromMarkdown(
    const QString &markdown, const QFont &font, const QPalette &palette, QObject *parent)
{
    auto *document = new AnswerDocument(parent);
    document->setDefaultFont(font);
    // Escaped, such marks still cost the reader as much: such an answer is shown as its text.
    if (markdown.size() > kLongestMarkdown || withSlowMarksEscaped(markdown).size() != markdown.size())
        document->setPlainText(withLongLinesBroken(markdown));
    else
        document->setMarkdown(markdown, kFeatures);
    replaceImages(document);
    colourForPalette(document, palette);
    breakLongBlocks(document);
    return document;
}

// Not the base class's lookup: it falls back to reading local files and resources by name.
QVariant AnswerDocument::loadResource(int, const QUrl &)
{
    return {};
}

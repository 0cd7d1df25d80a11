// SPDX-License-Identifier: MIT
#include "window/AnswerDocument.h"

#include <QFont>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QVariant>
#include <QVector>

namespace {

// Raw HTML stays text: an answer explaining HTML shows its tags instead of swallowing them.
const QTextDocument::MarkdownFeatures kFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML);

// Links on a dark background: the accent of the dark style sheet, readable on #19232D.
const QColor kDarkLinkColour(0x25, 0x9A, 0xE9);
// How far code backgrounds move from the page's background towards its text colour.
constexpr qreal kCodeShade = 0.14;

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

// Qt's Markdown reader colours links with the application's link colour (dark blue, unreadable
// on the dark sheet) and gives code a monospace font but no background.
void colourForPalette(QTextDocument *document, const QPalette &palette)
{
    const QColor base = palette.color(QPalette::Base);
    const QColor codeBackground = blend(base, palette.color(QPalette::Text), kCodeShade);
    const QColor link = base.lightnessF() < 0.5 ? kDarkLinkColour : palette.color(QPalette::Link);

    QVector<Span> codeBlocks;
    QVector<Span> links;
    QVector<Span> inlineCode;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const bool codeBlock = block.blockFormat().hasProperty(QTextFormat::BlockCodeLanguage);
        if (codeBlock)
            codeBlocks.append({block.position(), 0, {}});
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isAnchor())
                links.append({fragment.position(), fragment.length(), {}});
            else if (!codeBlock && format.fontFixedPitch())
                inlineCode.append({fragment.position(), fragment.length(), {}});
        }
    }

    QTextBlockFormat codeBlockFormat;
    codeBlockFormat.setBackground(codeBackground);
    for (const Span &span : codeBlocks)
        selectSpan(document, span.start, 0).mergeBlockFormat(codeBlockFormat);
    QTextCharFormat linkFormat;
    linkFormat.setForeground(link);
    for (const Span &span : links)
        selectSpan(document, span.start, span.length).mergeCharFormat(linkFormat);
    QTextCharFormat codeFormat;
    codeFormat.setBackground(codeBackground);
    for (const Span &span : inlineCode)
        selectSpan(document, span.start, span.length).mergeCharFormat(codeFormat);
}

} // namespace

AnswerDocument::AnswerDocument(QObject *parent)
    : QTextDocument(parent)
{
}

AnswerDocument *AnswerDocument::fromMarkdown(
    const QString &markdown, const QFont &font, const QPalette &palette, QObject *parent)
{
    auto *document = new AnswerDocument(parent);
    document->setDefaultFont(font);
    document->setMarkdown(markdown, kFeatures);
    replaceImages(document);
    colourForPalette(document, palette);
    return document;
}

// Not the base class's lookup: it falls back to reading local files and resources by name.
QVariant AnswerDocument::loadResource(int, const QUrl &)
{
    return {};
}

// SPDX-License-Identifier: MIT
#pragma once

#include <QTextDocument>

class QFont;
class QPalette;

// An assistant's Markdown answer, ready to be shown. The answer comes from a remote service, so
// the document never loads anything it names: images become their alt text, and every resource
// request yields nothing.
class AnswerDocument final : public QTextDocument
{
public:
    explicit AnswerDocument(QObject *parent = nullptr);

    // Parses the answer into a new document that no view has laid out yet, so no image in it is
    // ever looked up, and gives code and links colours that read on the palette's background.
    // Builds only this document, so it may run on any thread; the caller moves it to the view's.
    static AnswerDocument *fromMarkdown(
        const QString &markdown, const QFont &font, const QPalette &palette, QObject *parent = nullptr);

    // Qt's Markdown reader takes time that grows with the square of the emphasis and code marks
    // in one paragraph (40,000 characters of "*a*a" take 10 s), escaped or not. In a paragraph
    // holding more than kMaxMarksPerParagraph of one of them (a table: in one row), those marks
    // are escaped here; code blocks are left as they are. An answer with such a paragraph is not
    // read as Markdown at all but shown as its text.
    static QString withSlowMarksEscaped(const QString &markdown);
    static constexpr int kMaxMarksPerParagraph = 256;
    // The reader's time grows faster than the answer whatever it holds (100 KiB of lists, code and
    // tables: 0.6 s; 20 KiB: 37 ms): a longer answer is shown as its text.
    static constexpr int kLongestMarkdown = 256 * 1024;
    // A rendered paragraph longer than this is broken before a word into blocks of about that
    // size: Qt lays a block out whole, and the view lays out on the GUI thread.
    static constexpr int kLongBlockLength = 4096;

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

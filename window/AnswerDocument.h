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
    static AnswerDocument *fromMarkdown(
        const QString &markdown, const QFont &font, const QPalette &palette, QObject *parent = nullptr);

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

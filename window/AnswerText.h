// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

// The answer on show as it comes in, which the formatted and changes views render. A string,
// not a text document: a document's block grows at a cost that rises with its length, which an
// answer without line breaks would pay with every piece.
class AnswerText final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Line ends as line feeds: CR LF, CR and the paragraph separator each as one.
    QString text() const;
    bool isEmpty() const { return m_text.isEmpty(); }
    void append(const QString &piece);
    // Another answer in place of the one held.
    void setText(const QString &text);
    void clear();
    // Counts the answers begun: each setText and clear begins one, an append goes on with it.
    quint64 answerCount() const { return m_answerCount; }

signals:
    void changed();

private:
    QString m_text;
    quint64 m_answerCount = 0;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// A key's prompt with its placeholders: {selection} (where the selected text goes), {clipboard}
// (the clipboard's text as it was before the capture), {date} and {time} (now, in the user's
// locale) and {app} (the application the text came from). {{ and }} write braces; any other
// {name} stays as typed. Only the prompt is read for placeholders, never what goes into them.
class PromptTemplate final
{
public:
    struct Values
    {
        QString selection;
        QString clipboard;
        QString app;
        QDateTime now;
        QLocale locale;
    };

    explicit PromptTemplate(QString prompt);

    bool usesSelection() const { return m_usesSelection; }
    bool usesClipboard() const { return m_usesClipboard; }
    bool usesApp() const { return m_usesApp; }
    // A prompt that brings in the clipboard and leaves the selection out needs no copy chord.
    bool needsCapture() const { return m_usesSelection || !m_usesClipboard; }

    // The text sent. A prompt without {selection} is followed by the selection after a blank
    // line, as prompts were before placeholders; a prompt that needs no capture stands alone.
    QString expand(const Values &values) const;

    // The prompt with the other placeholders filled and the selection left out, and where the
    // selection goes in it: for a window that waits for the user to type or paste the text.
    struct Opening
    {
        QString text;
        qsizetype selectionAt = 0;
    };
    Opening withoutSelection(const Values &values) const;

private:
    enum class Part {
        Text,
        Selection,
        Clipboard,
        Date,
        Time,
        App,
    };
    struct Piece
    {
        Part part;
        QString text;
    };

    QString valueOf(const Piece &piece, const Values &values) const;

    QList<Piece> m_pieces;
    bool m_usesSelection = false;
    bool m_usesClipboard = false;
    bool m_usesApp = false;
};

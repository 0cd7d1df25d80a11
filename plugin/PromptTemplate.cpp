// SPDX-License-Identifier: MIT
#include "plugin/PromptTemplate.h"

#include <QLatin1String>

#include <array>
#include <utility>

// Read once, left to right: an escaped brace is never the start of a placeholder, so
// "{{selection}}" writes "{selection}".
PromptTemplate::PromptTemplate(QString prompt)
{
    static const std::array<std::pair<QLatin1String, Part>, 5> names{{
        {QLatin1String("{selection}"), Part::Selection},
        {QLatin1String("{clipboard}"), Part::Clipboard},
        {QLatin1String("{date}"), Part::Date},
        {QLatin1String("{time}"), Part::Time},
        {QLatin1String("{app}"), Part::App},
    }};
    QString text;
    const auto endText = [&] {
        if (!text.isEmpty())
            m_pieces.append({Part::Text, std::exchange(text, QString())});
    };
    qsizetype at = 0;
    while (at < prompt.size()) {
        const QStringView rest = QStringView(prompt).sliced(at);
        if (rest.startsWith(QLatin1String("{{")) || rest.startsWith(QLatin1String("}}"))) {
            text += rest.front();
            at += 2;
            continue;
        }
        bool named = false;
        for (const auto &[name, part] : names) {
            if (rest.startsWith(name)) {
                endText();
                m_pieces.append({part, QString()});
                m_usesSelection |= part == Part::Selection;
                m_usesClipboard |= part == Part::Clipboard;
                m_usesApp |= part == Part::App;
                at += name.size();
                named = true;
                break;
            }
        }
        if (!named)
            text += prompt.at(at++);
    }
    endText();
}

QString PromptTemplate::valueOf(const Piece &piece, const Values &values) const
{
    switch (piece.part) {
    case Part::Text:
        return piece.text;
    case Part::Selection:
        return values.selection;
    case Part::Clipboard:
        return values.clipboard;
    case Part::Date:
        return values.locale.toString(values.now.date(), QLocale::LongFormat);
    case Part::Time:
        return values.locale.toString(values.now.time(), QLocale::ShortFormat);
    case Part::App:
        return values.app;
    }
    return {};
}

QString PromptTemplate::expand(const Values &values) const
{
    QString text;
    for (const Piece &piece : m_pieces)
        text += valueOf(piece, values);
    if (!m_usesSelection && needsCapture())
        text += QLatin1String("\n\n") + values.selection;
    return text;
}

// Where the prompt names no place, the text goes after it and a blank line, as the selection would.
PromptTemplate::Opening PromptTemplate::withoutSelection(const Values &values) const
{
    Opening opening;
    bool placed = false;
    for (const Piece &piece : m_pieces) {
        if (piece.part == Part::Selection && !placed) {
            opening.selectionAt = opening.text.size();
            placed = true;
        } else if (piece.part != Part::Selection) {
            opening.text += valueOf(piece, values);
        }
    }
    if (!placed) {
        opening.text += QLatin1String("\n\n");
        opening.selectionAt = opening.text.size();
    }
    return opening;
}

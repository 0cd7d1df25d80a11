// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>

// A ready-made prompt, as the settings pages offer it, in one language.
struct Preset
{
    QString id;
    QString name;
    QString prompt;
};

// The presets of the settings pages, read from the plugin folder's presets.json that the binary
// carries (each preset's name and prompt in every language the pages speak), and the prompts a
// dial steps through. A language is named as Translations names the host's: "de", "zh_TW", or
// empty for English; the texts of a language the file lacks are the English ones.
namespace Presets {

// Every preset in that language, in the pages' order; empty when the embedded list cannot be read.
QList<Preset> all(const QString &language);

// The id of the preset whose prompt, in any language, is that prompt; empty when it is none.
QString idOf(const QString &prompt);

// What a dial steps through: the key's own prompt first (id empty, named ownName) unless it is
// empty or one of the presets, then every preset in that language. The preset the key's prompt
// is keeps the key's words, in whatever language they were saved: the dial sends what the key
// sends.
QList<Preset> dialChoices(const QString &ownPrompt, const QString &ownName, const QString &language);

// Where a dial of that prompt starts: at its own prompt, or at the preset it is.
int startIndex(const QList<Preset> &choices, const QString &ownPrompt);

// The position of the choice with that id; -1 when there is none.
int indexOf(const QList<Preset> &choices, const QString &id);

} // namespace Presets

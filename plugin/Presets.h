// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>

// A ready-made prompt, as the settings pages offer it.
struct Preset
{
    QString id;
    QString name;
    QString prompt;
};

// The presets of the settings pages, read from the plugin folder's presets.json that the binary
// carries, and the prompts a dial steps through.
namespace Presets {

// Every preset, in the pages' order; empty when the embedded list cannot be read.
const QList<Preset> &all();

// What a dial steps through: the key's own prompt first (id empty, named ownName) unless it is
// empty or one of the presets, then every preset.
QList<Preset> dialChoices(const QString &ownPrompt, const QString &ownName);

// Where a dial of that prompt starts: at its own prompt, or at the preset it is.
int startIndex(const QList<Preset> &choices, const QString &ownPrompt);

// The position of the choice with that id; -1 when there is none.
int indexOf(const QList<Preset> &choices, const QString &id);

} // namespace Presets

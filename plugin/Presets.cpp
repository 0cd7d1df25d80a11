// SPDX-License-Identifier: MIT
#include "plugin/Presets.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

QList<Preset> readPresets()
{
    QFile file(QStringLiteral(":/presets/presets.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Preset> presets;
    const QJsonArray list = QJsonDocument::fromJson(file.readAll()).array();
    for (const QJsonValue &entry : list) {
        const QJsonObject object = entry.toObject();
        Preset preset{object.value(QLatin1String("id")).toString(), object.value(QLatin1String("name")).toString(),
            object.value(QLatin1String("prompt")).toString()};
        if (!preset.id.isEmpty() && !preset.prompt.isEmpty())
            presets.append(preset);
    }
    return presets;
}

} // namespace

namespace Presets {

const QList<Preset> &all()
{
    static const QList<Preset> presets = readPresets();
    return presets;
}

QList<Preset> dialChoices(const QString &ownPrompt, const QString &ownName)
{
    QList<Preset> choices;
    const bool isPreset = std::any_of(
        all().cbegin(), all().cend(), [&ownPrompt](const Preset &preset) { return preset.prompt == ownPrompt; });
    if (!ownPrompt.isEmpty() && !isPreset)
        choices.append({QString(), ownName, ownPrompt});
    choices.append(all());
    return choices;
}

int startIndex(const QList<Preset> &choices, const QString &ownPrompt)
{
    for (qsizetype i = 0; i < choices.size(); ++i) {
        if (choices.at(i).prompt == ownPrompt)
            return int(i);
    }
    return choices.isEmpty() ? -1 : 0;
}

int indexOf(const QList<Preset> &choices, const QString &id)
{
    for (qsizetype i = 0; i < choices.size(); ++i) {
        if (choices.at(i).id == id)
            return int(i);
    }
    return -1;
}

} // namespace Presets

// SPDX-License-Identifier: MIT
#include "plugin/Presets.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QLatin1String kEnglish("en");

// A preset as the file holds it: its name and prompt by language, as the pages' tables are named.
struct Texts
{
    QString id;
    QHash<QString, QString> names;
    QHash<QString, QString> prompts;
};

QString inLanguage(const QHash<QString, QString> &texts, const QString &language)
{
    const QString text = texts.value(language.isEmpty() ? QString(kEnglish) : language);
    return !text.isEmpty() ? text : texts.value(kEnglish);
}

QHash<QString, QString> byLanguage(const QJsonValue &value)
{
    QHash<QString, QString> texts;
    const QJsonObject object = value.toObject();
    for (auto text = object.constBegin(); text != object.constEnd(); ++text) {
        if (!text->toString().isEmpty())
            texts.insert(text.key(), text->toString());
    }
    return texts;
}

QList<Texts> readPresets()
{
    QFile file(QStringLiteral(":/presets/presets.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<Texts> presets;
    const QJsonArray list = QJsonDocument::fromJson(file.readAll()).array();
    for (const QJsonValue &entry : list) {
        const QJsonObject object = entry.toObject();
        Texts preset{object.value(QLatin1String("id")).toString(), byLanguage(object.value(QLatin1String("name"))),
            byLanguage(object.value(QLatin1String("prompt")))};
        if (!preset.id.isEmpty() && preset.prompts.contains(kEnglish))
            presets.append(preset);
    }
    return presets;
}

const QList<Texts> &stored()
{
    static const QList<Texts> presets = readPresets();
    return presets;
}

} // namespace

namespace Presets {

QList<Preset> all(const QString &language)
{
    QList<Preset> presets;
    for (const Texts &preset : stored())
        presets.append({preset.id, inLanguage(preset.names, language), inLanguage(preset.prompts, language)});
    return presets;
}

QString idOf(const QString &prompt)
{
    if (prompt.isEmpty())
        return {};
    for (const Texts &preset : stored()) {
        for (const QString &text : preset.prompts) {
            if (text == prompt)
                return preset.id;
        }
    }
    return {};
}

QList<Preset> dialChoices(const QString &ownPrompt, const QString &ownName, const QString &language)
{
    const QString ownPreset = idOf(ownPrompt);
    QList<Preset> choices;
    if (!ownPrompt.isEmpty() && ownPreset.isEmpty())
        choices.append({QString(), ownName, ownPrompt});
    for (Preset &preset : all(language)) {
        if (preset.id == ownPreset)
            preset.prompt = ownPrompt;
        choices.append(preset);
    }
    return choices;
}

int startIndex(const QList<Preset> &choices, const QString &ownPrompt)
{
    const int at = indexOf(choices, idOf(ownPrompt));
    return at >= 0 || choices.isEmpty() ? at : 0;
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

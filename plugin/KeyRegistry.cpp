// SPDX-License-Identifier: MIT
#include "plugin/KeyRegistry.h"

#include <QDebug>
#include <QJsonValue>

namespace {

using AfterAnswer = ButtonRecord::AfterAnswer;

const QLatin1String kSettings("settings");
const QLatin1String kPrompt("prompt");
const QLatin1String kModel("model");
const QLatin1String kServiceId("service_id");
const QLatin1String kAfterAnswer("after_answer");
const QLatin1String kPreset("preset");
const QLatin1String kController("controller");
const QLatin1String kEncoder("Encoder");
const QLatin1String kProofreadPreset("proofread");
// The Proofread preset's prompt as the settings page wrote it before it stored the preset's id.
const QLatin1String kProofreadPrompt(
    "Proofread the text below. Fix spelling, grammar and punctuation, but keep the wording, the tone and the "
    "language as they are. Reply with the corrected text only.");
// A key's own temperature, a number from 0 to 2 (or its text); anything else: the service's default.
const QLatin1String kTemperature("temperature");
constexpr double kHighestTemperature = 2.0;

AfterAnswer afterAnswerFrom(const QString &word)
{
    static const QMap<QString, AfterAnswer> words{{QStringLiteral("replace"), AfterAnswer::Replace},
        {QStringLiteral("insert"), AfterAnswer::Insert}, {QStringLiteral("copy"), AfterAnswer::Copy},
        {QStringLiteral("review"), AfterAnswer::Review}};
    return words.value(word, AfterAnswer::Window);
}

// Leading and trailing white space is never part of a name: one pasted with a line feed would
// otherwise match nothing.
QString trimmedText(const QJsonObject &object, QLatin1String key)
{
    return object.value(key).toString().trimmed();
}

std::optional<double> temperatureFrom(const QJsonValue &value)
{
    bool ok = value.isDouble();
    double temperature = value.toDouble();
    if (value.isString())
        temperature = value.toString().trimmed().toDouble(&ok);
    if (!ok || !(temperature >= 0.0 && temperature <= kHighestTemperature))
        return std::nullopt;
    return temperature;
}

} // namespace

bool ButtonRecord::proofreads() const
{
    return preset.isEmpty() ? prompt == kProofreadPrompt : preset == kProofreadPreset;
}

void KeyRegistry::add(const QString &context, const QString &action, const QJsonObject &payload)
{
    qInfo() << "Adding button to cache, action" << action << ", context:" << context;
    ButtonRecord record;
    record.action = action;
    record.dial = payload.value(kController).toString() == kEncoder;
    if (payload.contains(kSettings)) {
        const QJsonObject settings = payload.value(kSettings).toObject();
        readSettings(record, settings);
        if (settings.contains(kPrompt)) {
            record.prompt = settings.value(kPrompt).toString();
            qInfo() << QStringLiteral("Adding prompt for new button context %1, action %2 to: %3")
                           .arg(context, action, record.prompt);
        }
    }
    m_keys.insert(context, record);
}

void KeyRegistry::remove(const QString &context, const QString &action)
{
    qInfo() << "Removing button from cache, action" << action << ", context:" << context;
    m_keys.remove(context);
}

void KeyRegistry::update(const QString &context, const QString &action, const QJsonObject &settings)
{
    const auto key = m_keys.find(context);
    if (key == m_keys.end())
        return;
    readSettings(*key, settings);
    if (settings.contains(kPrompt)) {
        key->prompt = settings.value(kPrompt).toString();
        qInfo() << QStringLiteral("Changing prompt for context %1, action %2 to: %3").arg(context, action, key->prompt);
    }
}

ButtonRecord KeyRegistry::forStep(const QString &context, const QString &action, const QJsonObject &settings) const
{
    ButtonRecord record = m_keys.value(context);
    record.action = action;
    readSettings(record, settings);
    record.prompt = settings.value(kPrompt).toString();
    return record;
}

void KeyRegistry::readSettings(ButtonRecord &record, const QJsonObject &settings)
{
    record.serviceId = trimmedText(settings, kServiceId);
    record.model = trimmedText(settings, kModel);
    record.afterAnswer = afterAnswerFrom(settings.value(kAfterAnswer).toString());
    record.preset = settings.value(kPreset).toString();
    record.temperature = temperatureFrom(settings.value(kTemperature));
}

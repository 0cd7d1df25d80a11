// SPDX-License-Identifier: MIT
#include "plugin/KeyServices.h"

#include "plugin/GlobalSettingsStore.h"
#include "plugin/KeyRegistry.h"
#include "plugin/ServiceList.h"
#include "plugin/ServiceSecrets.h"

#include <QJsonArray>
#include <QPointer>

namespace {

// The language of the answer. Without one there is no rule, as before there was any: the
// settings page writes "text" when the user first sets up an OpenAI-compatible service.
const QLatin1String kTextLanguage("text");
const QLatin1String kNoLanguageRule("none");

} // namespace

KeyServices::KeyServices(
    const KeyRegistry &registry, const GlobalSettingsStore &settings, const ServiceSecrets &secrets, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
    , m_settings(settings)
    , m_secrets(secrets)
{
}

ServiceSettings KeyServices::settings(const QString &context) const
{
    const ButtonRecord record = m_registry.record(context);
    const QJsonObject service = serviceOf(record);
    ServiceSettings settings
        = ServiceList::settingsOf(ServiceList::withSecret(service, m_secrets.secretOf(service)), record.model);
    settings.temperature = record.temperature;
    settings.instructions = standingInstructions();
    return settings;
}

PluginUi::SettingsProvider KeyServices::settingsProvider(const QString &context) const
{
    const QPointer<const KeyServices> guard(this);
    return [guard, context] { return guard ? guard->settings(context) : ServiceSettings(); };
}

// With no service at all (a list emptied by hand), the Quillvane service without a token: its
// window then asks for one.
QJsonObject KeyServices::serviceOf(const ButtonRecord &record) const
{
    const QJsonArray services = m_settings.services();
    const QJsonObject own = ServiceList::find(services, record.serviceId);
    if (!own.isEmpty())
        return own;
    return services.isEmpty() ? QJsonObject() : services.first().toObject();
}

bool KeyServices::usesRemovedService(const QString &context) const
{
    const QString id = m_registry.record(context).serviceId;
    return !id.isEmpty() && ServiceList::find(m_settings.services(), id).isEmpty();
}

QString KeyServices::standingInstructions() const
{
    using Rule = ServiceSettings::AnswerLanguage;
    const QString language = m_settings.answerLanguage();
    Rule rule = Rule::Named;
    if (language == kTextLanguage)
        rule = Rule::TextLanguage;
    else if (language.isEmpty() || language == kNoLanguageRule)
        rule = Rule::NoRule;
    return ServiceSettings::standingInstructions(m_settings.instructions(), rule, language);
}

// SPDX-License-Identifier: MIT
#include "plugin/SettingsPages.h"

#include "plugin/GlobalSettingsStore.h"
#include "plugin/ServiceList.h"
#include "plugin/ServiceSecrets.h"

#include "api/OpenAiModelsCheck.h"

#include <QDebug>
#include <QJsonArray>
#include <QPointer>

namespace {

const QLatin1String kServiceId("service_id");
// What the settings page's connection check sends: the fields it shows, and the service they belong to.
const QLatin1String kOpenAiBaseUrl("openai_base_url");
const QLatin1String kOpenAiKey("openai_api_key");
const QLatin1String kCheckResult("openai_check");
// In a check's result: the stored key stayed behind, as the address checked is not the one it was
// stored with.
const QLatin1String kKeyWithheld("key_withheld");
const QLatin1String kGlobalSettingsChanged("global_settings_changed");
// To the pages: where the secrets are kept ({"keychain": "reading" | "usable" | "unusable",
// "reason": ...}), and a secret asked for with Show.
const QLatin1String kSecretStore("secret_store");
const QLatin1String kRevealed("revealed");
const QLatin1String kSecret("secret");
const QLatin1String kValue("value");
const QLatin1String kKeyToken("key_token");

// Leading and trailing white space is never part of an address or a key.
QString trimmedText(const QJsonObject &object, QLatin1String key)
{
    return object.value(key).toString().trimmed();
}

} // namespace

SettingsPages::SettingsPages(
    const GlobalSettingsStore &settings, ServiceSecrets &secrets, QNetworkAccessManager &network, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_secrets(secrets)
    , m_network(network)
{
}

// Checks still running go before what their answers are read with.
SettingsPages::~SettingsPages()
{
    qDeleteAll(findChildren<OpenAiModelsCheck *>(Qt::FindDirectChildrenOnly));
}

void SettingsPages::opened(const QString &context, const QString &action)
{
    m_open.insert(context, action);
}

void SettingsPages::greet(const QString &context, const QString &action, const QJsonObject &keyTokenQuestion)
{
    QJsonObject message{{kSecretStore, m_secrets.status()}};
    if (!keyTokenQuestion.isEmpty())
        message.insert(kKeyToken, keyTokenQuestion);
    tell(context, action, message);
}

void SettingsPages::tell(const QString &context, const QString &action, const QJsonObject &message)
{
    emit messageReady(context, action, message);
}

void SettingsPages::tellOpen(const QJsonObject &message)
{
    for (auto page = m_open.cbegin(); page != m_open.cend(); ++page)
        tell(page.key(), page.value(), message);
}

void SettingsPages::tellSecretStore()
{
    tellOpen({{kSecretStore, m_secrets.status()}});
}

void SettingsPages::settingsWritten()
{
    tellOpen({{kGlobalSettingsChanged, true}});
}

// Only to a page on screen, which asked for it over its own connection.
void SettingsPages::reveal(const QString &context, const QString &action, const QString &id)
{
    QPointer<SettingsPages> guard(this);
    m_secrets.keychain().whenRead([guard, context, action, id](bool) {
        if (!guard || !guard->m_open.contains(context))
            return;
        const QJsonObject service = ServiceList::find(guard->m_settings.services(), id);
        guard->tell(
            context, action, {{kRevealed, QJsonObject{{kSecret, id}, {kValue, guard->m_secrets.secretOf(service)}}}});
    });
}

// The page sends the address and key it shows, which may not have reached the global
// settings yet; what it leaves out comes from the service it names ("service_id"), or without
// one from the first OpenAI-compatible service.
void SettingsPages::check(const QString &context, const QString &action, const QJsonObject &request)
{
    qInfo() << "Checking the connection to the OpenAI-compatible service";
    const QJsonArray services = m_settings.services();
    QJsonObject service = ServiceList::find(services, trimmedText(request, kServiceId));
    for (int i = 0; i < services.size() && service.isEmpty(); ++i) {
        if (ServiceList::settingsOf(services.at(i).toObject(), {}).service == ServiceSettings::Service::OpenAi)
            service = services.at(i).toObject();
    }
    const ServiceSettings stored
        = ServiceList::settingsOf(ServiceList::withSecret(service, m_secrets.secretOf(service)), {});
    const QString baseUrl
        = request.contains(kOpenAiBaseUrl) ? trimmedText(request, kOpenAiBaseUrl) : stored.openAiBaseUrl;
    // The stored key goes only to the address it was stored with: another one needs it typed.
    const bool storedKeyFits = ServiceList::sameBaseUrl(baseUrl, stored.openAiBaseUrl);
    const bool typed = request.contains(kOpenAiKey);
    const QString key = typed ? trimmedText(request, kOpenAiKey) : (storedKeyFits ? stored.openAiApiKey : QString());
    const bool keyWithheld = !typed && !storedKeyFits && !stored.openAiApiKey.isEmpty();
    if (keyWithheld)
        qInfo() << "Connection check without the stored API key: it was stored for another Base URL";
    auto *check = new OpenAiModelsCheck(m_network, this);
    connect(check, &OpenAiModelsCheck::finished, this,
        [this, check, context, action, keyWithheld](int models, QString error) {
            check->deleteLater();
            QJsonObject outcome;
            if (keyWithheld)
                outcome.insert(kKeyWithheld, true);
            if (error.isEmpty()) {
                qInfo() << "Connection check: the service lists" << models << "models";
                outcome.insert(QLatin1String("models"), models);
            } else {
                // The text may quote the address, and an address may hold a password.
                qInfo() << "Connection check failed";
                outcome.insert(QLatin1String("error"), error);
            }
            tell(context, action, {{kCheckResult, outcome}});
        });
    check->start(baseUrl, key);
}

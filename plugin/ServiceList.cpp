// SPDX-License-Identifier: MIT
#include "plugin/ServiceList.h"

#include "api/OpenAiEndpoint.h"

#include <QJsonValue>

#include <utility>

namespace {

const QLatin1String kServices("services");
const QLatin1String kId("id");
const QLatin1String kName("name");
const QLatin1String kKind("kind");
const QLatin1String kBaseUrl("base_url");
const QLatin1String kModel("model");
const QLatin1String kSecret("api_key");
const QLatin1String kQuillvaneKind("quillvane");
const QLatin1String kOpenAiKind("openai");

// The members of the earlier single configuration.
const QLatin1String kEarlierService("service");
const QLatin1String kEarlierToken("quillvane_api_token");
const QLatin1String kEarlierBaseUrl("openai_base_url");
const QLatin1String kEarlierModel("openai_model");
const QLatin1String kEarlierKey("openai_api_key");

QString text(const QJsonObject &object, QLatin1String key)
{
    return object.value(key).toString().trimmed();
}

bool isQuillvane(const QJsonObject &service)
{
    return service.value(kKind).toString() != kOpenAiKind;
}

} // namespace

namespace ServiceList {

QJsonArray services(const QJsonObject &globalSettings)
{
    const QJsonValue stored = globalSettings.value(kServices);
    if (!stored.isArray())
        return fromEarlierSettings(globalSettings);
    QJsonArray list;
    for (const QJsonValue &service : stored.toArray()) {
        if (service.isObject())
            list.append(service);
    }
    return list;
}

QJsonArray fromEarlierSettings(const QJsonObject &globalSettings)
{
    const QJsonObject quillvane
        = withSecret({{kId, kQuillvaneKind}, {kName, QStringLiteral("Quillvane")}, {kKind, kQuillvaneKind}},
            text(globalSettings, kEarlierToken));
    const QJsonObject openAi = withSecret(
        {{kId, kOpenAiKind}, {kName, QStringLiteral("OpenAI-compatible")}, {kKind, kOpenAiKind},
            {kBaseUrl, text(globalSettings, kEarlierBaseUrl)}, {kModel, text(globalSettings, kEarlierModel)}},
        text(globalSettings, kEarlierKey));
    const bool openAiChosen = globalSettings.value(kEarlierService).toString() == kOpenAiKind;
    const bool openAiFilled = !openAi.value(kBaseUrl).toString().isEmpty() || !openAi.value(kModel).toString().isEmpty()
        || !secret(openAi).isEmpty();
    if (openAiChosen)
        return QJsonArray{openAi, quillvane};
    if (openAiFilled)
        return QJsonArray{quillvane, openAi};
    return QJsonArray{quillvane};
}

QJsonObject withServices(const QJsonObject &globalSettings)
{
    if (globalSettings.value(kServices).isArray())
        return globalSettings;
    QJsonObject stored = globalSettings;
    stored.insert(kServices, fromEarlierSettings(globalSettings));
    return stored;
}

QStringList leftoverSecrets(const QJsonObject &globalSettings)
{
    const QJsonValue stored = globalSettings.value(kServices);
    if (!stored.isArray())
        return {};
    const QJsonArray list = services(globalSettings);
    QStringList leftovers;
    for (const auto &[member, serviceId] :
        {std::pair{kEarlierToken, kQuillvaneKind}, std::pair{kEarlierKey, kOpenAiKind}}) {
        const QString earlier = text(globalSettings, member);
        if (!earlier.isEmpty() && secret(find(list, serviceId)) != earlier)
            leftovers.append(member);
    }
    return leftovers;
}

QString id(const QJsonObject &service)
{
    return service.value(kId).toString();
}

QJsonObject find(const QJsonArray &services, const QString &id)
{
    if (id.isEmpty())
        return {};
    for (const QJsonValue &service : services) {
        if (service.toObject().value(kId).toString() == id)
            return service.toObject();
    }
    return {};
}

int firstQuillvane(const QJsonArray &services)
{
    for (int i = 0; i < services.size(); ++i) {
        if (isQuillvane(services.at(i).toObject()))
            return i;
    }
    return -1;
}

QString freeId(const QJsonArray &services, const QString &base)
{
    QString id = base;
    for (int n = 2; !find(services, id).isEmpty(); ++n)
        id = QStringLiteral("%1-%2").arg(base).arg(n);
    return id;
}

QJsonObject newQuillvaneService(const QJsonArray &services, const QString &token)
{
    return withSecret(
        {{kId, freeId(services, kQuillvaneKind)}, {kName, QStringLiteral("Quillvane")}, {kKind, kQuillvaneKind}},
        token);
}

QString secret(const QJsonObject &service)
{
    return text(service, kSecret);
}

QJsonObject withSecret(QJsonObject service, const QString &secret)
{
    service.insert(kSecret, secret.trimmed());
    return service;
}

bool destinationChanged(const QJsonObject &before, const QJsonObject &now)
{
    if (isQuillvane(before) != isQuillvane(now))
        return true;
    return !isQuillvane(now) && !sameBaseUrl(text(before, kBaseUrl), text(now, kBaseUrl));
}

bool sameBaseUrl(const QString &one, const QString &other)
{
    return OpenAiEndpoint::url(one, u"models") == OpenAiEndpoint::url(other, u"models");
}

ServiceSettings settingsOf(const QJsonObject &service, const QString &keyModel)
{
    ServiceSettings settings;
    settings.openAiModel = keyModel.isEmpty() ? text(service, kModel) : keyModel;
    if (isQuillvane(service)) {
        settings.service = ServiceSettings::Service::Quillvane;
        settings.quillvaneToken = secret(service);
        return settings;
    }
    settings.service = ServiceSettings::Service::OpenAi;
    settings.openAiBaseUrl = text(service, kBaseUrl);
    settings.openAiApiKey = secret(service);
    return settings;
}

} // namespace ServiceList

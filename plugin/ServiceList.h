// SPDX-License-Identifier: MIT
#pragma once

#include "api/ServiceSettings.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The services every key chooses from, kept in the global settings under "services": an array
// of objects with a stable "id" (which a key stores under "service_id"), a "name", a "kind"
// ("quillvane" or "openai"), a "base_url", a default "model" and the service's secret. The
// first one is the default.
//
// Earlier versions kept one configuration instead ("service", "quillvane_api_token",
// "openai_base_url", "openai_model", "openai_api_key"). Such settings read as the list they
// become, with fixed ids, so that the plugin and the settings pages agree on it before either
// has written it; the first write stores the list beside the old members, which stay for an
// older version to read as long as their service holds the same secret in the settings.
namespace ServiceList {

// The list the global settings hold, or the one the earlier configuration becomes.
QJsonArray services(const QJsonObject &globalSettings);

// The services of the earlier configuration: the one chosen first, then the Quillvane service
// (always there, as it always was), then an OpenAI-compatible service that was filled in but
// not chosen.
QJsonArray fromEarlierSettings(const QJsonObject &globalSettings);

// The global settings with the list stored in them; unchanged when they hold one.
QJsonObject withServices(const QJsonObject &globalSettings);

// The members of the earlier configuration ("quillvane_api_token", "openai_api_key") that hold a
// secret their service of the list no longer holds in the settings: it moved to the keychain, it
// was replaced, or the service was removed. Nothing while the settings hold no list.
QStringList leftoverSecrets(const QJsonObject &globalSettings);

// The service's id, which also names its secret's entry in the keychain.
QString id(const QJsonObject &service);

// The service with this id; an empty object when there is none (or the id is empty).
QJsonObject find(const QJsonArray &services, const QString &id);

// The first service of the Quillvane kind; its index, or -1.
int firstQuillvane(const QJsonArray &services);

// An id no service of the list has, made from base.
QString freeId(const QJsonArray &services, const QString &base);

// A new service of the Quillvane kind holding this token.
QJsonObject newQuillvaneService(const QJsonArray &services, const QString &token);

// The one place a service's secret (the Quillvane token, or the API key of an OpenAI-compatible
// service) is read and written, trimmed: a token pasted with a line feed would fail every request.
QString secret(const QJsonObject &service);
QJsonObject withSecret(QJsonObject service, const QString &secret);

// Whether a secret kept for the service as it was would go somewhere else as it is now: its kind
// changed, or, for an OpenAI-compatible service, its Base URL names another address.
bool destinationChanged(const QJsonObject &before, const QJsonObject &now);

// Whether two Base URLs name the same address (blanks, trailing slashes, empty for the default).
bool sameBaseUrl(const QString &one, const QString &other);

// What a window sends with: this service, its secret in the member of its kind only, and the
// key's own model over the service's.
ServiceSettings settingsOf(const QJsonObject &service, const QString &keyModel);

} // namespace ServiceList

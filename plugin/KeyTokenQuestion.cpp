// SPDX-License-Identifier: MIT
#include "plugin/KeyTokenQuestion.h"

#include "plugin/GlobalSettingsStore.h"
#include "plugin/ServiceList.h"
#include "plugin/ServiceSecrets.h"
#include "plugin/SettingsPages.h"

#include <QDebug>
#include <QJsonArray>
#include <QPointer>

namespace {

// Both ways: the question about a token a key brought ({"id", "service", "name"}; empty: none
// waits), and a page's answer to it ({"id", "service", "answer": "use" | "discard"}).
const QLatin1String kKeyToken("key_token");
const QLatin1String kQuestionService("service");

} // namespace

KeyTokenQuestion::KeyTokenQuestion(
    GlobalSettingsStore &settings, ServiceSecrets &secrets, SettingsPages &pages, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_secrets(secrets)
    , m_pages(pages)
{
}

void KeyTokenQuestion::note(const QString &context, const QJsonObject &settings)
{
    const std::optional<KeyTokens::Key> clean = m_tokens.found(context, settings);
    if (clean)
        cleanKeys({*clean});
}

std::optional<QString> KeyTokenQuestion::serviceAsked() const
{
    if (!m_tokens.first())
        return std::nullopt;
    return ServiceList::id(service());
}

// Whether the service has it is known once the keychain has been read.
void KeyTokenQuestion::settle()
{
    if (!m_settings.isReceived() || m_secrets.keychain().keychain() == PluginSecrets::Keychain::Reading)
        return;
    const QJsonObject service = this->service();
    const bool listed = !ServiceList::find(m_settings.services(), ServiceList::id(service)).isEmpty();
    const QString secret = listed ? m_secrets.secretOf(service) : QString();
    if (const std::optional<KeyTokens::Waiting> held = m_tokens.holding(secret); held && !secret.isEmpty())
        cleanKeys(m_tokens.answer(held->id));
    tellQuestion();
}

QJsonObject KeyTokenQuestion::forNewPage()
{
    const QJsonObject asked = question();
    if (asked.isEmpty())
        m_asked = {}; // asked again once the keychain has been read
    return asked;
}

// The first Quillvane service of the list; where the user has removed every one, the one Use
// would add.
QJsonObject KeyTokenQuestion::service() const
{
    const QJsonArray services = m_settings.services();
    const int index = ServiceList::firstQuillvane(services);
    return index >= 0 ? services.at(index).toObject() : ServiceList::newQuillvaneService(services, QString());
}

// {"id": the held token's number, "service": the id of the service it would go to, "name": its
// name}, never the token; empty when nothing waits.
QJsonObject KeyTokenQuestion::question() const
{
    const std::optional<KeyTokens::Waiting> held = m_tokens.first();
    if (!held || !m_settings.isReceived() || m_secrets.keychain().keychain() == PluginSecrets::Keychain::Reading)
        return {};
    const QJsonObject service = this->service();
    return {{QLatin1String("id"), held->id}, {kQuestionService, ServiceList::id(service)},
        {QLatin1String("name"), service.value(QLatin1String("name")).toString()}};
}

void KeyTokenQuestion::tellQuestion()
{
    const QJsonObject asked = question();
    if (asked == m_asked)
        return;
    m_asked = asked;
    m_pages.tellOpen({{kKeyToken, asked}});
}

// An answer to a question no longer asked (already answered, or for another service since)
// changes nothing: the page hears the question of now.
void KeyTokenQuestion::answer(const QString &context, const QString &action, const QJsonObject &answer)
{
    const QJsonObject asked = question();
    const QString said = answer.value(QLatin1String("answer")).toString();
    const bool current = !asked.isEmpty() && answer.value(QLatin1String("id")) == asked.value(QLatin1String("id"))
        && answer.value(kQuestionService) == asked.value(kQuestionService);
    if (!current || (said != QLatin1String("use") && said != QLatin1String("discard"))) {
        m_pages.tell(context, action, {{kKeyToken, asked}});
        return;
    }
    const QString token = m_tokens.first()->token;
    const QList<KeyTokens::Key> keys = m_tokens.answer(asked.value(QLatin1String("id")).toInt());
    if (said == QLatin1String("discard")) {
        qInfo() << "Discarded the API token a key brought";
        cleanKeys(keys);
        settle();
        return;
    }
    const QJsonObject service = this->service();
    if (ServiceList::find(m_settings.services(), ServiceList::id(service)).isEmpty())
        m_settings.addService(service);
    qInfo() << "Updating Quillvane API Token";
    QPointer<KeyTokenQuestion> guard(this);
    // The token is kept (in the keychain, or else in the global settings) before it leaves its
    // keys: it is in one place or the other at every moment.
    m_secrets.keep(ServiceList::id(service), token, [guard, keys] {
        if (guard)
            guard->cleanKeys(keys);
    });
    settle();
}

void KeyTokenQuestion::cleanKeys(const QList<KeyTokens::Key> &keys)
{
    for (const KeyTokens::Key &key : keys) {
        qInfo() << "Removing the API token from the settings of context" << key.context;
        emit keyCleaned(key.context, key.settingsWithoutToken);
    }
}

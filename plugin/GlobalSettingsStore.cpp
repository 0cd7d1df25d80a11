// SPDX-License-Identifier: MIT
#include "plugin/GlobalSettingsStore.h"

#include "plugin/ServiceList.h"

#include <utility>

namespace {

// Keeps a working copy of the settings object and passes changes through merge() to send(), which
// emits the copy whole. Until receive() has run, write() and hold() only queue, and writePending()
// has to follow receive() to flush the queue. Afterwards hold() and addService() alter the copy
// without emitting, so the next send() carries their changes too.
const QLatin1String kGlobalToken("quillvane_api_token");
const QLatin1String kServices("services");
// In the global settings, the services whose secret the keychain holds: the pages show them as
// saved without ever receiving them.
const QLatin1String kKeychainMarks("keychain");
const QLatin1String kInstructions("instructions");
const QLatin1String kAnswerLanguage("answer_language");

} // namespace

QJsonArray GlobalSettingsStore::services() const
{
    return ServiceList::services(m_values);
}

QJsonObject GlobalSettingsStore::keychainMarks() const
{
    return m_values.value(kKeychainMarks).toObject();
}

QString GlobalSettingsStore::instructions() const
{
    return text(kInstructions);
}

QString GlobalSettingsStore::answerLanguage() const
{
    return text(kAnswerLanguage).trimmed();
}

void GlobalSettingsStore::receive(const QJsonObject &settings, const QString &knownToken)
{
    m_values = settings;
    m_received = true;
    // A missing member leaves what it held unchanged.
    if (!m_values.contains(kServices) && !m_values.contains(kGlobalToken) && !knownToken.isEmpty())
        m_values.insert(kGlobalToken, knownToken);
}

void GlobalSettingsStore::writePending()
{
    // Both queues are emptied before write() emits, so a slot that calls back in cannot flush them
    // twice.
    if (m_received && (!m_pendingChanges.isEmpty() || !m_pendingRemovals.isEmpty()))
        write(std::exchange(m_pendingChanges, {}), std::exchange(m_pendingRemovals, {}));
}

void GlobalSettingsStore::write(const QJsonObject &changes, const QStringList &removals)
{
    if (changes.isEmpty() && removals.isEmpty())
        return;
    if (!m_received) {
        for (auto change = changes.begin(); change != changes.end(); ++change)
            m_pendingChanges.insert(change.key(), change.value());
        m_pendingRemovals += removals;
        return;
    }
    merge(changes, removals);
    send();
}

void GlobalSettingsStore::hold(const QJsonObject &changes)
{
    if (changes.isEmpty())
        return;
    // Queueing leaves m_held false: release() sends nothing for these changes, writePending()
    // does.
    if (!m_received) {
        for (auto change = changes.begin(); change != changes.end(); ++change)
            m_pendingChanges.insert(change.key(), change.value());
        return;
    }
    merge(changes, {});
    m_held = true;
}

void GlobalSettingsStore::release()
{
    if (m_held)
        send();
}

void GlobalSettingsStore::addService(const QJsonObject &service)
{
    QJsonArray list = services();
    list.append(service);
    // m_held is left as it was, so release() alone does not send the new service.
    m_values = ServiceList::withServices(m_values);
    m_values.insert(kServices, list);
}

void GlobalSettingsStore::merge(const QJsonObject &changes, const QStringList &removals)
{
    // Converted before the changes go in, so that a service list among them replaces the converted
    // one.
    m_values = ServiceList::withServices(m_values);
    for (auto change = changes.begin(); change != changes.end(); ++change)
        m_values.insert(change.key(), change.value());
    // Leftovers are looked for after the insertions, so a service these changes drop counts as
    // gone.
    for (const QString &key : removals + ServiceList::leftoverSecrets(m_values))
        m_values.remove(key);
}

void GlobalSettingsStore::send()
{
    // Cleared before emitting, so a hold() made from a slot stays marked.
    m_held = false;
    emit written(m_values);
}

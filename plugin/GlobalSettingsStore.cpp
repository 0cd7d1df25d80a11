// SPDX-License-Identifier: MIT
#include "plugin/GlobalSettingsStore.h"

#include "plugin/ServiceList.h"

#include <utility>

namespace {

const QLatin1String kGlobalToken("quillvane_api_token");
const QLatin1String kServices("services");

} // namespace

QJsonArray GlobalSettingsStore::services() const
{
    return ServiceList::services(m_values);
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
    if (m_received && (!m_pendingChanges.isEmpty() || !m_pendingRemovals.isEmpty()))
        write(std::exchange(m_pendingChanges, {}), std::exchange(m_pendingRemovals, {}));
}

void GlobalSettingsStore::write(const QJsonObject &changes, const QStringList &removals, Send send)
{
    if (changes.isEmpty() && removals.isEmpty())
        return;
    if (!m_received) {
        for (auto change = changes.begin(); change != changes.end(); ++change)
            m_pendingChanges.insert(change.key(), change.value());
        m_pendingRemovals += removals;
        return;
    }
    m_values = ServiceList::withServices(m_values);
    for (auto change = changes.begin(); change != changes.end(); ++change)
        m_values.insert(change.key(), change.value());
    for (const QString &key : removals + ServiceList::leftoverSecrets(m_values))
        m_values.remove(key);
    if (send == Send::Held) {
        m_held = true;
        return;
    }
    this->send();
}

void GlobalSettingsStore::sendHeld()
{
    if (m_held)
        send();
}

void GlobalSettingsStore::changeServices(const QJsonArray &services)
{
    m_values = ServiceList::withServices(m_values);
    m_values.insert(kServices, services);
}

void GlobalSettingsStore::send()
{
    m_held = false;
    emit written(m_values);
}

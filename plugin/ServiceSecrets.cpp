// SPDX-License-Identifier: MIT
#include "plugin/ServiceSecrets.h"

#include "plugin/GlobalSettingsStore.h"
#include "plugin/NoKeychain.h"
#include "plugin/ServiceList.h"

#include <QDebug>
#include <QJsonValue>
#include <QPointer>
#include <QStringList>

#include <utility>

namespace {

// How long a key pressed before the keychain has answered waits for it: long enough for the
// user to unlock a locked keychain.
constexpr int kSecretWaitMs = 20000;
// How long the end waits for a secret still on its way into the keychain.
constexpr int kSecretsAtEndMs = 5000;

const QLatin1String kServices("services");
// In the global settings, the services whose secret the keychain holds ({"<service id>": true}):
// the pages show them as saved without ever receiving them.
const QLatin1String kKeychainMarks("keychain");

// A service's entry in the keychain.
QString entryOf(const QString &serviceId)
{
    return QStringLiteral("service/") + serviceId;
}

} // namespace

ServiceSecrets::ServiceSecrets(GlobalSettingsStore &settings, SecretStore *store, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_ownStore(store ? nullptr : std::make_unique<NoKeychain>(QString()))
    , m_secrets(store ? *store : *m_ownStore, kSecretWaitMs)
    , m_hasStore(store != nullptr)
{
    if (!store)
        m_secrets.doWithout(tr("no system keychain was given"));
}

ServiceSecrets::~ServiceSecrets() = default;

// What the keychain holds for the service, else what the global settings hold (where there is
// no keychain, or the secret has not moved yet).
QString ServiceSecrets::secretOf(const QJsonObject &service) const
{
    if (const std::optional<QString> kept = m_secrets.value(entryOf(ServiceList::id(service))))
        return *kept;
    return ServiceList::secret(service);
}

QString ServiceSecrets::quillvaneToken() const
{
    const QJsonArray services = m_settings.services();
    const int index = ServiceList::firstQuillvane(services);
    return index < 0 ? QString() : secretOf(services.at(index).toObject());
}

// The token the global settings themselves hold, never the keychain's: only that one may be
// written back into them.
QString ServiceSecrets::settingsToken() const
{
    const QJsonArray services = m_settings.services();
    const int index = ServiceList::firstQuillvane(services);
    return index < 0 ? QString() : ServiceList::secret(services.at(index).toObject());
}

QJsonObject ServiceSecrets::status() const
{
    switch (m_secrets.keychain()) {
    case PluginSecrets::Keychain::Reading:
        return {{kKeychainMarks, QLatin1String("reading")}};
    case PluginSecrets::Keychain::Usable:
        return {{kKeychainMarks, QLatin1String("usable")}};
    case PluginSecrets::Keychain::Unusable:
        break;
    }
    return {{kKeychainMarks, QLatin1String("unusable")}, {QLatin1String("reason"), m_secrets.unusableReason()}};
}

// An entry is read once, the first time the settings mark it or hold a secret to move into it (a
// key's token would go to the first Quillvane service). The keychain's library and its session
// bus are loaded only then: settings that hold no secret load none of it, until a settings page
// is shown, which reads every service's entry to say whether the keychain answers.
void ServiceSecrets::read(bool everyEntry, const std::optional<QString> &alsoService)
{
    if (!m_hasStore || !m_settings.isReceived())
        return;
    QStringList entries;
    for (const QJsonValue &item : m_settings.services()) {
        const QJsonObject service = item.toObject();
        if (everyEntry || !ServiceList::secret(service).isEmpty())
            entries.append(entryOf(ServiceList::id(service)));
    }
    if (alsoService)
        entries.append(entryOf(*alsoService));
    for (const QString &id : m_settings.keychainMarks().keys())
        entries.append(entryOf(id));
    m_secrets.read(entries);
}

void ServiceSecrets::received(const QJsonObject &settings)
{
    const QJsonArray servicesBefore = m_settings.isReceived() ? m_settings.services() : QJsonArray();
    m_settings.receive(settings, settingsToken());
    if (!quillvaneToken().isEmpty())
        qInfo() << "Found Quillvane API Token in global settings";
    m_settings.writePending();
    forgetMovedSecrets(servicesBefore);
}

void ServiceSecrets::given(const QString &id, const QString &value)
{
    if (m_settings.isReceived()) {
        keepGiven(id, value);
        return;
    }
    QPointer<ServiceSecrets> guard(this);
    m_afterGlobalSettings.append([guard, id, value] {
        if (guard)
            guard->keepGiven(id, value);
    });
}

void ServiceSecrets::placeGiven()
{
    for (const auto &run : std::exchange(m_afterGlobalSettings, {}))
        run();
    const QJsonArray services = m_settings.services();
    for (const QString &id : m_unplacedSecrets.keys()) {
        if (!ServiceList::find(services, id).isEmpty())
            keepGiven(id, m_unplacedSecrets.value(id));
    }
}

// A secret goes to a service of the list, whose id the page names. A page that has just added
// the service may name it before its settings arrive: the secret waits for them.
void ServiceSecrets::keepGiven(const QString &id, const QString &value)
{
    if (ServiceList::find(m_settings.services(), id).isEmpty()) {
        qInfo("A settings page gave a secret for service %s, which the settings do not hold yet", qPrintable(id));
        m_unplacedSecrets.insert(id, value);
        return;
    }
    m_unplacedSecrets.remove(id);
    qInfo("A settings page gave the secret of service %s", qPrintable(id));
    keep(id, value, {});
}

// Into the keychain, read back; where that fails, into the global settings as before: a secret
// given is never dropped.
void ServiceSecrets::keep(const QString &id, const QString &value, const std::function<void()> &done)
{
    QPointer<ServiceSecrets> guard(this);
    m_secrets.keep(entryOf(id), value, [guard, id, value, done](bool kept) {
        if (!guard)
            return;
        if (kept)
            guard->secretKept(id, value);
        else
            guard->secretInSettings(id, value);
        if (done)
            done();
    });
}

// The global settings then hold only the mark. A different secret there came later and moves
// next. The members of the earlier single configuration lose it as well (writeGlobalSettings).
void ServiceSecrets::secretKept(const QString &id, const QString &value)
{
    qInfo("Kept the secret of service %s in the system keychain", qPrintable(id));
    QJsonObject marks = m_settings.keychainMarks();
    marks.insert(id, !value.isEmpty());
    QJsonObject changes{{kKeychainMarks, marks}};
    QJsonArray services = m_settings.services();
    for (int i = 0; i < services.size(); ++i) {
        const QJsonObject service = services.at(i).toObject();
        const QString inSettings = ServiceList::secret(service);
        if (ServiceList::id(service) == id && !inSettings.isEmpty() && inSettings == value) {
            services[i] = ServiceList::withSecret(service, QString());
            changes.insert(kServices, services);
        }
    }
    // While other secrets are still on their way out of the settings, the settings are written
    // once they all are: no write carries again a secret about to leave them.
    if (m_migrating.contains(id) && m_migrating.size() > 1)
        m_settings.hold(changes);
    else
        m_settings.write(changes, {});
}

void ServiceSecrets::secretInSettings(const QString &id, const QString &value)
{
    if (m_secrets.keychain() == PluginSecrets::Keychain::Unusable && !m_secrets.unusableReason().isEmpty())
        qInfo("The secret of service %s stays in the Stream Deck settings: %s", qPrintable(id),
            qPrintable(m_secrets.unusableReason()));
    QJsonObject changes;
    QJsonArray services = m_settings.services();
    for (int i = 0; i < services.size(); ++i) {
        const QJsonObject service = services.at(i).toObject();
        if (ServiceList::id(service) == id) {
            services[i] = ServiceList::withSecret(service, value);
            changes.insert(kServices, services);
        }
    }
    if (!changes.contains(kServices) && ServiceList::find(services, id).isEmpty())
        qInfo("The secret of service %s was dropped: the settings hold no such service", qPrintable(id));
    QJsonObject marks = m_settings.keychainMarks();
    if (marks.contains(id)) {
        marks.remove(id);
        changes.insert(kKeychainMarks, marks);
    }
    m_settings.write(changes, {});
}

// A secret goes only where it was given for: a service whose Base URL (or kind) changed forgets
// its secret, in the keychain and in the settings, and the user types it again for the new place.
void ServiceSecrets::forgetMovedSecrets(const QJsonArray &before)
{
    QJsonArray services = m_settings.services();
    const QJsonObject marks = m_settings.keychainMarks();
    QStringList moved;
    bool inSettings = false;
    for (int i = 0; i < services.size(); ++i) {
        const QJsonObject service = services.at(i).toObject();
        const QString id = ServiceList::id(service);
        const QJsonObject earlier = ServiceList::find(before, id);
        if (earlier.isEmpty() || !ServiceList::destinationChanged(earlier, service))
            continue;
        if (secretOf(service).isEmpty() && !marks.contains(id))
            continue;
        moved.append(id);
        inSettings = inSettings || !ServiceList::secret(service).isEmpty();
        services[i] = ServiceList::withSecret(service, QString());
    }
    if (inSettings)
        m_settings.write({{kServices, services}}, {});
    for (const QString &id : std::as_const(moved)) {
        qInfo("Service %s now sends to another address: its secret is forgotten", qPrintable(id));
        keep(id, QString(), {});
    }
}

void ServiceSecrets::settle()
{
    migrate();
    markKeychainEntries();
    dropLeftoverSecrets();
}

// Secrets that earlier versions, or a run without a keychain, left in the global settings move
// into the keychain; they leave the settings only once the keychain has given them back.
void ServiceSecrets::migrate()
{
    if (!m_settings.isReceived() || m_secrets.keychain() != PluginSecrets::Keychain::Usable)
        return;
    for (const QJsonValue &item : m_settings.services()) {
        const QJsonObject service = item.toObject();
        const QString id = ServiceList::id(service);
        const QString value = ServiceList::secret(service);
        if (id.isEmpty() || value.isEmpty() || m_migrating.contains(id))
            continue;
        m_migrating.insert(id);
        qInfo("Moving the secret of service %s from the Stream Deck settings into the system keychain", qPrintable(id));
        QPointer<ServiceSecrets> guard(this);
        keep(id, value, [guard, id] {
            if (!guard)
                return;
            guard->m_migrating.remove(id);
            if (guard->m_migrating.isEmpty())
                guard->m_settings.release();
        });
    }
}

// The marks follow what the keychain holds: a host may have lost them, the user may have
// emptied the keychain. A service removed from the list takes its secret with it.
void ServiceSecrets::markKeychainEntries()
{
    if (!m_settings.isReceived() || m_secrets.keychain() != PluginSecrets::Keychain::Usable)
        return;
    const QJsonArray services = m_settings.services();
    QJsonObject marks = m_settings.keychainMarks();
    const QJsonObject before = marks;
    for (const QString &id : before.keys()) {
        if (ServiceList::find(services, id).isEmpty()) {
            marks.remove(id);
            if (m_secrets.holds(entryOf(id)))
                m_secrets.keep(entryOf(id), QString(), [](bool) {});
        }
    }
    for (const QJsonValue &service : services) {
        const QString id = ServiceList::id(service.toObject());
        if (m_secrets.holds(entryOf(id)))
            marks.insert(id, true);
        else if (!m_migrating.contains(id))
            marks.remove(id);
    }
    if (marks != before)
        m_settings.write({{kKeychainMarks, marks}}, {});
}

// A secret the earlier members still hold after it moved, was replaced or lost its service (a
// page's write carries them along) leaves the settings file without waiting for another write;
// but not before the keychain has answered, nor while secrets move out: their own write drops
// it, and no write carries again a secret about to leave.
void ServiceSecrets::dropLeftoverSecrets()
{
    if (!m_settings.isReceived() || m_secrets.keychain() == PluginSecrets::Keychain::Reading || !m_migrating.isEmpty())
        return;
    m_settings.write({}, ServiceList::leftoverSecrets(m_settings.values()));
}

// A secret on its way into the keychain gets there first: the page that gave it has kept no copy.
// One the keychain has not taken by then goes to the host's settings instead, and the pages hear why.
void ServiceSecrets::end(const std::function<bool()> &hostClosed, const std::function<void()> &then)
{
    QPointer<ServiceSecrets> guard(this);
    m_secrets.whenIdle(kSecretsAtEndMs, [guard, hostClosed, then] {
        if (!guard)
            return;
        if (hostClosed() && !guard->m_secrets.idle())
            qInfo("A secret a settings page gave is lost: the host closed the connection before the system "
                  "keychain took it");
        guard->m_secrets.giveUp(tr("the system keychain did not answer before the plugin ended"));
        then();
    });
}

// SPDX-License-Identifier: MIT
#include "plugin/PluginSecrets.h"

#include <QPointer>

#include <memory>
#include <utility>

PluginSecrets::PluginSecrets(SecretStore &store, int waitMs, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    m_waitLimit.setSingleShot(true);
    m_waitLimit.setInterval(waitMs);
    connect(&m_waitLimit, &QTimer::timeout, this, [this] { runWaiting(false); });
    m_keepLimit.setSingleShot(true);
    m_keepLimit.setInterval(waitMs);
    connect(&m_keepLimit, &QTimer::timeout, this, [this] { giveUp(tr("the system keychain did not answer in time")); });
}

// The reads run as one job: a write the user makes meanwhile waits for them.
void PluginSecrets::read(const QStringList &entries)
{
    QStringList unread;
    for (const QString &entry : entries) {
        if (!m_read.contains(entry) && !unread.contains(entry))
            unread.append(entry);
    }
    if (unread.isEmpty() && !(m_read.isEmpty() && m_keychain == Keychain::Reading))
        return;
    // Settings that held nothing to read made the keychain count as usable without asking it: the
    // first read that does ask it is its reading all the same.
    if (!unread.isEmpty() && !m_asked && m_keychain == Keychain::Usable)
        m_keychain = Keychain::Reading;
    m_asked = m_asked || !unread.isEmpty();
    for (const QString &entry : std::as_const(unread))
        m_read.insert(entry);
    enqueue([this, unread] {
        m_unanswered = m_givenUp ? 0 : int(unread.size());
        if (m_unanswered == 0) {
            readsDone();
            return;
        }
        m_abandon = [this] {
            m_unanswered = 0;
            runWaiting(false);
            jobDone();
        };
        QPointer<PluginSecrets> guard(this);
        const quint64 job = m_job;
        for (const QString &entry : unread) {
            m_store.read(entry, [guard, entry, job](const SecretStore::Result &result) {
                if (guard && guard->current(job))
                    guard->readAnswered(entry, result);
            });
        }
    });
}

std::optional<QString> PluginSecrets::value(const QString &entry) const
{
    const auto pending = m_pending.constFind(entry);
    if (pending != m_pending.cend())
        return *pending;
    const auto found = m_values.constFind(entry);
    if (found == m_values.cend())
        return std::nullopt;
    return *found;
}

void PluginSecrets::readAnswered(const QString &entry, const SecretStore::Result &result)
{
    if (result.done())
        m_values.insert(entry, result.secret);
    else if (result.outcome != SecretStore::Result::Outcome::NotFound && m_keychain != Keychain::Unusable)
        fail(result.reason);
    if (--m_unanswered > 0)
        return;
    readsDone();
}

void PluginSecrets::readsDone()
{
    if (m_keychain == Keychain::Reading) {
        m_keychain = Keychain::Usable;
        emit keychainChanged();
    }
    runWaiting(true);
    jobDone();
}

void PluginSecrets::whenRead(const std::function<void(bool read)> &run)
{
    if (m_keychain != Keychain::Reading) {
        run(true);
        return;
    }
    m_waiting.append(run);
    if (!m_waitLimit.isActive())
        m_waitLimit.start();
}

void PluginSecrets::runWaiting(bool read)
{
    if (read)
        m_waitLimit.stop();
    for (const auto &run : std::exchange(m_waiting, {}))
        run(read);
}

void PluginSecrets::keep(const QString &entry, const QString &secret, const std::function<void(bool kept)> &kept)
{
    m_pending.insert(entry, secret);
    if (!m_keepLimit.isActive())
        m_keepLimit.start();
    QPointer<PluginSecrets> guard(this);
    enqueue([this, guard, entry, secret, kept] {
        if (m_keychain == Keychain::Unusable) {
            finish(entry, secret, false);
            kept(false);
            jobDone();
            return;
        }
        m_abandon = [this, entry, secret, kept] {
            finish(entry, secret, false);
            kept(false);
            jobDone();
        };
        const quint64 job = m_job;
        const auto written = [guard, entry, secret, kept, job](const SecretStore::Result &result) {
            if (!guard || !guard->current(job))
                return;
            if (result.done()) {
                guard->checkWritten(entry, secret, kept);
                return;
            }
            guard->fail(result.reason);
            guard->finish(entry, secret, false);
            kept(false);
            guard->jobDone();
        };
        if (secret.isEmpty())
            m_store.remove(entry, written);
        else
            m_store.write(entry, secret, written);
    });
}

// A keychain that takes a write and gives back something else (or nothing) has not kept it.
void PluginSecrets::checkWritten(const QString &entry, const QString &secret, const std::function<void(bool)> &kept)
{
    QPointer<PluginSecrets> guard(this);
    const quint64 job = m_job;
    m_store.read(entry, [guard, entry, secret, kept, job](const SecretStore::Result &result) {
        if (!guard || !guard->current(job))
            return;
        const bool found
            = result.done() || (secret.isEmpty() && result.outcome == SecretStore::Result::Outcome::NotFound);
        if (found && result.secret == secret) {
            guard->finish(entry, secret, true);
            kept(true);
        } else {
            guard->fail(found ? tr("the system keychain gave back something else than it was given") : result.reason);
            guard->finish(entry, secret, false);
            kept(false);
        }
        guard->jobDone();
    });
}

// A secret the keychain did not keep goes to the host's settings: what the keychain held for the
// entry no longer serves.
void PluginSecrets::finish(const QString &entry, const QString &secret, bool kept)
{
    if (m_pending.value(entry) == secret)
        m_pending.remove(entry);
    if (kept)
        m_values.insert(entry, secret);
    else
        m_values.remove(entry);
}

// What the keychain held before stays known: a secret read there still serves until another
// one replaces it.
void PluginSecrets::fail(const QString &reason)
{
    const bool changed = m_keychain != Keychain::Unusable;
    m_keychain = Keychain::Unusable;
    m_reason = reason;
    if (changed)
        emit keychainChanged();
}

void PluginSecrets::whenIdle(int waitMs, const std::function<void()> &run)
{
    if (!m_jobRunning && m_jobs.isEmpty()) {
        run();
        return;
    }
    auto once = std::make_shared<std::function<void()>>(run);
    const auto runOnce = [once] {
        if (*once)
            std::exchange(*once, {})();
    };
    m_idleWaiting.append(runOnce);
    QTimer::singleShot(waitMs, this, runOnce);
}

// A keychain that never answers would otherwise hold every secret given after it: the plugin
// ending cannot wait for it.
void PluginSecrets::giveUp(const QString &reason)
{
    if (idle())
        return;
    m_givenUp = true;
    if (m_keychain != Keychain::Unusable)
        fail(reason);
    ++m_job;
    if (const std::function<void()> abandon = std::exchange(m_abandon, {}))
        abandon();
    else
        jobDone();
}

void PluginSecrets::enqueue(const std::function<void()> &job)
{
    m_jobs.append(job);
    if (!m_jobRunning)
        jobDone();
}

// Starts the next job, if any: a job ends by calling this.
void PluginSecrets::jobDone()
{
    m_jobRunning = false;
    m_abandon = {};
    if (m_jobs.isEmpty()) {
        m_keepLimit.stop();
        for (const auto &run : std::exchange(m_idleWaiting, {}))
            run();
        return;
    }
    m_jobRunning = true;
    ++m_job;
    m_jobs.takeFirst()();
}

// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/SecretStore.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

// The secrets the plugin keeps in a SecretStore: each entry read once, when it is first asked for,
// then written on the user's word. Every write is read back before it counts. Jobs run one at a
// time, in order, so the last secret typed is the one kept. Once a job fails, the keychain counts
// as unusable for this run and the secrets belong in the host's settings again.
class PluginSecrets final : public QObject
{
    Q_OBJECT

public:
    enum class Keychain {
        Reading,
        Usable,
        Unusable,
    };

    PluginSecrets(SecretStore &store, int waitMs, QObject *parent = nullptr);

    // Reads the entries not read yet, as one job. Reading is over once the first such job is.
    void read(const QStringList &entries);
    // Where no store is given: the keychain is unusable from the start, for this reason.
    void doWithout(const QString &reason) { fail(reason); }
    Keychain keychain() const { return m_keychain; }
    // Why the keychain cannot be used, in words for the user.
    QString unusableReason() const { return m_reason; }
    // The secret given last for entry, else what the keychain holds (empty: nothing), or nothing
    // when it is not known there.
    std::optional<QString> value(const QString &entry) const;
    // Whether the keychain has given a secret for entry back.
    bool holds(const QString &entry) const { return !m_values.value(entry).isEmpty(); }

    // Runs run(true) once every entry has been read, or run(false) when that takes longer than
    // the wait given.
    void whenRead(const std::function<void(bool read)> &run);
    // Writes secret (removes the entry for an empty one) and reads it back: kept(true) when the
    // keychain holds exactly that, kept(false) when it does not, and the reason is known.
    // The secret serves at once, while it is on its way. A keychain that has not taken it within
    // the wait given counts as unusable (giveUp): the secret goes to kept(false) rather than wait
    // for an end that may come first.
    void keep(const QString &entry, const QString &secret, const std::function<void(bool kept)> &kept);
    bool idle() const { return !m_jobRunning && m_jobs.isEmpty(); }
    // Runs run once no job is left, or after waitMs, whichever comes first.
    void whenIdle(int waitMs, const std::function<void()> &run);
    // Stops waiting for the keychain, which counts as unusable from now on for this reason: the
    // job under way and every one waiting end at once, each secret not kept with kept(false).
    // Nothing happens when no job is left.
    void giveUp(const QString &reason);

signals:
    // Reading is over, or the keychain failed.
    void keychainChanged();

private:
    void readAnswered(const QString &entry, const SecretStore::Result &result);
    void readsDone();
    void checkWritten(const QString &entry, const QString &secret, const std::function<void(bool)> &kept);
    void finish(const QString &entry, const QString &secret, bool kept);
    void fail(const QString &reason);
    void runWaiting(bool read);
    void enqueue(const std::function<void()> &job);
    void jobDone();
    // Whether an answer of the job started as job still counts: not after giveUp.
    bool current(quint64 job) const { return job == m_job; }

    SecretStore &m_store;
    // The entries read, or being read.
    QSet<QString> m_read;
    // Whether the store has been asked to read any entry.
    bool m_asked = false;
    int m_unanswered = 0;
    Keychain m_keychain = Keychain::Reading;
    QString m_reason;
    // What the keychain gave back, and what is on its way there.
    QMap<QString, QString> m_values;
    QMap<QString, QString> m_pending;
    QList<std::function<void(bool)>> m_waiting;
    QTimer m_waitLimit;
    // From a secret given until the keychain has done every job.
    QTimer m_keepLimit;
    QList<std::function<void()>> m_jobs;
    bool m_jobRunning = false;
    bool m_givenUp = false;
    // The job under way, counted; and how it ends when the keychain is given up on.
    quint64 m_job = 0;
    std::function<void()> m_abandon;
    QList<std::function<void()>> m_idleWaiting;
};

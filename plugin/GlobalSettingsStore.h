// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

// The plugin's global settings, of which the host keeps one object and replaces it whole: every
// write is the last object received with the change merged in, and none is made before one has
// arrived (writes asked for before are merged into the first). The first write stores the list
// of services that settings of an earlier version read as, and no write carries a secret a
// service's entry has left behind. The only place the plugin changes its global settings.
class GlobalSettingsStore final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool isReceived() const { return m_received; }
    // As last received, with every change since merged in.
    const QJsonObject &values() const { return m_values; }
    QJsonArray services() const;
    // The services whose secret the keychain holds, as {"<service id>": true}.
    QJsonObject keychainMarks() const;
    // The standing instructions for every prompt, and the language of the answer: "text" (the
    // language of the text sent), "none", a language's name, or empty (no rule), trimmed.
    QString instructions() const;
    QString answerLanguage() const;
    QString text(QLatin1String key) const { return m_values.value(key).toString(); }

    // The host's object replaces what was held. Settings of the earlier kind without a token
    // keep knownToken, which the next write stores with its service.
    void receive(const QJsonObject &settings, const QString &knownToken);
    // The writes asked for before the first object arrived, made into it: once it is received.
    void writePending();

    // Goes to the host at once, with whatever is held.
    void write(const QJsonObject &changes, const QStringList &removals);
    // Changes merged in now that wait for release(), or for the next write, which carries them.
    void hold(const QJsonObject &changes);
    // What is held goes now; nothing happens when nothing is.
    void release();

    // A service added to the list, which only the next write stores: the secret it comes for is
    // kept first.
    void addService(const QJsonObject &service);

signals:
    // The whole object to send to the host.
    void written(const QJsonObject &whole);

private:
    void merge(const QJsonObject &changes, const QStringList &removals);
    void send();

    QJsonObject m_values;
    bool m_received = false;
    QJsonObject m_pendingChanges;
    QStringList m_pendingRemovals;
    bool m_held = false;
};

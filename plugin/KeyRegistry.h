// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/ButtonRecord.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

// The plugin's keys and dials on the screen, as the host last announced them, by context: each
// one's record, read from its settings. Settings come whole: a key without "model" has gone back
// to its service's, a key without "service_id" to the first service, a key without
// "after_answer" to the window.
class KeyRegistry final
{
public:
    bool contains(const QString &context) const { return m_keys.contains(context); }
    // A default record for a key that is not on the screen.
    ButtonRecord record(const QString &context) const { return m_keys.value(context); }

    // A key came onto the screen (willAppear: its settings, and whether it is on a dial).
    void add(const QString &context, const QString &action, const QJsonObject &payload);
    void remove(const QString &context, const QString &action);
    // New settings of a key on the screen (didReceiveSettings); one without a prompt keeps its own.
    void update(const QString &context, const QString &action, const QJsonObject &settings);

    // What a step of a multi-action runs with: the key's record (a default one where the host has
    // not shown it), its settings those the step carries.
    ButtonRecord forStep(const QString &context, const QString &action, const QJsonObject &settings) const;

private:
    static void readSettings(ButtonRecord &record, const QJsonObject &settings);

    QMap<QString, ButtonRecord> m_keys;
};

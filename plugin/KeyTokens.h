// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

// API tokens found in keys' settings ("api_token", as settings pages of earlier versions stored
// them there). Key settings travel with exported and shared profiles, so such a token may be
// anyone's: it is held here, unused, until the user says on a settings page whether it becomes a
// service's token. Until then it stays on its keys too, so that a run ending before the answer
// loses nothing; once answered, it leaves them. A profile of many keys costs each key its own
// share only: nothing here goes through every token for one key.
class KeyTokens final
{
public:
    // A key that carries a token: its settings as they last came, without the token.
    struct Key
    {
        QString context;
        QJsonObject settingsWithoutToken;
    };
    // A token waiting for the user's word, by a number that no other token of this run has.
    struct Waiting
    {
        int id = 0;
        QString token;
    };

    // The key's settings as they came (a page may have written them since: the newest count).
    // A token the user has answered in this run is not held again: the key is returned, to be
    // cleaned at once, as is a key whose token is empty.
    std::optional<Key> found(const QString &context, const QJsonObject &settings);
    // The token the user is asked about first: the one that came first.
    std::optional<Waiting> first() const;
    // The held token that is this one, if any.
    std::optional<Waiting> holding(const QString &token) const;
    // Takes the token away, answered: the keys that carry it. Nothing for an unknown id.
    QList<Key> answer(int id);

private:
    struct Held
    {
        QString token;
        // By context: a key that came again carries its newest settings.
        QMap<QString, QJsonObject> keys;
    };

    void leave(const QString &context);

    QMap<int, Held> m_held;
    QHash<QString, int> m_idOfToken;
    // The token each key carries, by its id.
    QHash<QString, int> m_carried;
    QSet<QString> m_answered;
    int m_lastId = 0;
};

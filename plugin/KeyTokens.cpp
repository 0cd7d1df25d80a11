// SPDX-License-Identifier: MIT
#include "plugin/KeyTokens.h"

namespace {

const QLatin1String kKeyToken("api_token");

} // namespace

std::optional<KeyTokens::Key> KeyTokens::found(const QString &context, const QJsonObject &settings)
{
    leave(context);
    if (!settings.contains(kKeyToken))
        return std::nullopt;
    // Leading and trailing white space is never part of a token.
    const QString token = settings.value(kKeyToken).toString().trimmed();
    QJsonObject rest = settings;
    rest.remove(kKeyToken);
    if (token.isEmpty() || m_answered.contains(token))
        return Key{context, rest};
    int id = m_idOfToken.value(token);
    if (id == 0) {
        id = ++m_lastId;
        m_idOfToken.insert(token, id);
        m_held.insert(id, {token, {}});
    }
    m_held[id].keys.insert(context, rest);
    m_carried.insert(context, id);
    return std::nullopt;
}

// Ids grow, so the map's first is the token that came first.
std::optional<KeyTokens::Waiting> KeyTokens::first() const
{
    if (m_held.isEmpty())
        return std::nullopt;
    return Waiting{m_held.firstKey(), m_held.first().token};
}

std::optional<KeyTokens::Waiting> KeyTokens::holding(const QString &token) const
{
    const int id = m_idOfToken.value(token);
    if (id == 0)
        return std::nullopt;
    return Waiting{id, token};
}

QList<KeyTokens::Key> KeyTokens::answer(int id)
{
    if (!m_held.contains(id))
        return {};
    const Held held = m_held.take(id);
    m_idOfToken.remove(held.token);
    m_answered.insert(held.token);
    QList<Key> keys;
    for (auto key = held.keys.cbegin(); key != held.keys.cend(); ++key) {
        m_carried.remove(key.key());
        keys.append({key.key(), key.value()});
    }
    return keys;
}

// A key's newer settings replace what it carried; a token no key carries any more is still held:
// the user has not answered, and the key may have lost it only to a page's write.
void KeyTokens::leave(const QString &context)
{
    const int id = m_carried.take(context);
    if (id != 0)
        m_held[id].keys.remove(context);
}

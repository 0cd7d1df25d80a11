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
    for (Held &held : m_held) {
        if (held.token == token) {
            held.keys.insert(context, rest);
            return std::nullopt;
        }
    }
    m_held.append({++m_lastId, token, {{context, rest}}});
    return std::nullopt;
}

std::optional<KeyTokens::Waiting> KeyTokens::first() const
{
    if (m_held.isEmpty())
        return std::nullopt;
    return Waiting{m_held.first().id, m_held.first().token};
}

QList<KeyTokens::Waiting> KeyTokens::waiting() const
{
    QList<Waiting> all;
    for (const Held &held : m_held)
        all.append({held.id, held.token});
    return all;
}

QList<KeyTokens::Key> KeyTokens::answer(int id)
{
    for (int i = 0; i < m_held.size(); ++i) {
        if (m_held.at(i).id != id)
            continue;
        const Held held = m_held.takeAt(i);
        m_answered.insert(held.token);
        QList<Key> keys;
        for (auto key = held.keys.cbegin(); key != held.keys.cend(); ++key)
            keys.append({key.key(), key.value()});
        return keys;
    }
    return {};
}

// A key's newer settings replace what it carried; a token no key carries any more is still held:
// the user has not answered, and the key may have lost it only to a page's write.
void KeyTokens::leave(const QString &context)
{
    for (Held &held : m_held)
        held.keys.remove(context);
}

// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/KeyTokens.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class GlobalSettingsStore;
class ServiceSecrets;
class SettingsPages;

// Key settings travel with exported and shared profiles: a token on a key may be anyone's. It
// is held, unused, until the user says on a settings page what becomes of it (Use, Discard);
// meanwhile the key works as if it had none. Earlier versions copied a key's token into the
// global settings at once, so a genuine upgrade finds it there and has nothing to answer.
class KeyTokenQuestion final : public QObject
{
    Q_OBJECT

public:
    KeyTokenQuestion(
        GlobalSettingsStore &settings, ServiceSecrets &secrets, SettingsPages &pages, QObject *parent = nullptr);

    // A key's settings as they came; a key whose token needs no answer loses it at once.
    void note(const QString &context, const QJsonObject &settings);
    // The id of the service a held token would go to; nothing while none is held.
    std::optional<QString> serviceAsked() const;
    // A held token that the service it would go to already has is the user's own: it only leaves
    // its keys. Open pages hear the question of now.
    void settle();
    // The question for a page just shown; where none waits, open pages are asked again once one does.
    QJsonObject forNewPage();
    // A page's answer: {"id": ..., "answer": "use" | "discard", "service": ...}.
    void answer(const QString &context, const QString &action, const QJsonObject &answer);

signals:
    // The key's settings without the token, to be written back.
    void keyCleaned(const QString &context, const QJsonObject &settings);

private:
    QJsonObject service() const;
    QJsonObject question() const;
    void tellQuestion();
    void cleanKeys(const QList<KeyTokens::Key> &keys);

    GlobalSettingsStore &m_settings;
    ServiceSecrets &m_secrets;
    SettingsPages &m_pages;
    // Tokens found on keys, unused until the user answers on a settings page.
    KeyTokens m_tokens;
    // The question the open pages were told last.
    QJsonObject m_asked;
};

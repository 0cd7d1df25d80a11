// SPDX-License-Identifier: MIT
#pragma once

#include "api/RequestOutcome.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <map>
#include <memory>

// What a key shows while its requests run and once they have ended: a busy animation drawn from
// the key's own artwork, then its image of the manifest again with the host's check mark, or
// with the host's alert when a request failed. A key animates once, with one timer, however many
// of its requests run; the animation ends with the last of them.
class KeyFeedback final : public QObject
{
    Q_OBJECT

public:
    // Names one request of one key.
    using Ticket = quint64;

    explicit KeyFeedback(QObject *parent = nullptr);
    ~KeyFeedback() override;

    // The side of the images in pixels, 72 or 144 (KeyImages::sizeForHost).
    void setImageSize(int pixels) { m_imageSize = pixels; }
    int imageSize() const { return m_imageSize; }

    // A request of the key has begun: the key shows busy until its ticket ends.
    Ticket begin(const QString &context, const QString &action);
    // A request has ended. Once the last of the key's requests has: the manifest's image, then
    // the alert when any of them failed, else the check mark when any was answered.
    void end(Ticket ticket, RequestOutcome outcome);
    // A press that sent nothing (no prompt, nothing selected): the alert at once.
    void alert(const QString &context);
    // The key has left the screen (another page or profile): its animation stops. Its requests
    // go on unseen while it is away, as do requests begun meanwhile (from its windows).
    void hide(const QString &context);
    // The key is on screen: a host may still show the last image set on it, from before it went
    // or from an earlier run of the plugin. A key with a request under way animates again, any
    // other gets the manifest's image back.
    void show(const QString &context);

    bool isBusy(const QString &context) const { return m_keys.find(context) != m_keys.end(); }
    // The ticket has begun and not ended yet.
    bool isRunning(Ticket ticket) const { return m_ticketKeys.contains(ticket); }
    // The tickets of the key that have not ended yet.
    QList<Ticket> running(const QString &context) const;

signals:
    // An empty image is the manifest's.
    void imageChanged(const QString &context, const QString &image);
    void okShown(const QString &context);
    void alertShown(const QString &context);

private:
    struct BusyKey
    {
        QSet<Ticket> running;
        std::unique_ptr<QTimer> timer;
        QString action;
        int frame = 0;
        bool answered = false;
        bool failed = false;
    };

    void animate(const QString &context, BusyKey &busy);
    void showNextFrame(const QString &context);
    QString frameUrl(const QString &action, int frame);

    int m_imageSize = 72;
    Ticket m_lastTicket = 0;
    std::map<QString, BusyKey> m_keys;
    // Keys off the screen: what they show waits until they are back.
    QSet<QString> m_away;
    QHash<Ticket, QString> m_ticketKeys;
    // Each frame is drawn once per action and size, when first shown: the frames of a key never
    // change, and drawing all of them at once would hold up the press that needs the first.
    QHash<QString, QImage> m_artwork;
    QHash<QString, QStringList> m_frameCache;
};

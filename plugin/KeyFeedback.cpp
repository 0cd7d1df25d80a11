// SPDX-License-Identifier: MIT
#include "plugin/KeyFeedback.h"

#include "plugin/KeyImages.h"

// Counts each key's running requests by ticket and turns them into image, check mark and alert
// signals. The first begin() creates a BusyKey with its timer, and later ones join it; end() folds
// in the outcomes and erases the entry with its last ticket, so being in m_keys is what makes a
// key busy. hide() and show() maintain m_away, which silences a key while its requests are still
// counted.
KeyFeedback::KeyFeedback(QObject *parent)
    : QObject(parent)
{
}

KeyFeedback::~KeyFeedback() = default;

KeyFeedback::Ticket KeyFeedback::begin(const QString &context, const QString &action)
{
    const Ticket ticket = ++m_lastTicket;
    m_ticketKeys.insert(ticket, context);
    auto [key, added] = m_keys.try_emplace(context);
    key->second.running.insert(ticket);
    // A later ticket joins the animation under way, which keeps the first ticket's action.
    if (!added)
        return ticket;

    key->second.action = action;
    // The map entry owns the timer; deleting it there also detaches it from its QObject parent, so
    // it is not deleted twice.
    key->second.timer = std::make_unique<QTimer>(this);
    key->second.timer->setInterval(KeyImages::kBusyFrameMs);
    connect(key->second.timer.get(), &QTimer::timeout, this, [this, context] { showNextFrame(context); });
    if (!m_away.contains(context))
        animate(context, key->second);
    return ticket;
}

QList<KeyFeedback::Ticket> KeyFeedback::running(const QString &context) const
{
    const auto key = m_keys.find(context);
    return key == m_keys.end() ? QList<Ticket>() : key->second.running.values();
}

void KeyFeedback::animate(const QString &context, BusyKey &busy)
{
    busy.timer->start();
    const QString url = frameUrl(busy.action, busy.frame);
    if (!url.isEmpty())
        emit imageChanged(context, url);
}

void KeyFeedback::showNextFrame(const QString &context)
{
    const auto key = m_keys.find(context);
    if (key == m_keys.end())
        return;
    BusyKey &busy = key->second;
    busy.frame = (busy.frame + 1) % KeyImages::kBusyFrameCount;
    const QString url = frameUrl(busy.action, busy.frame);
    if (!url.isEmpty())
        emit imageChanged(context, url);
}

void KeyFeedback::end(Ticket ticket, RequestOutcome outcome)
{
    const QString context = m_ticketKeys.take(ticket);
    const auto key = m_keys.find(context);
    // A ticket that is unknown or has already ended stops here, so ending one twice does no harm.
    if (key == m_keys.end() || !key->second.running.remove(ticket))
        return;
    BusyKey &busy = key->second;
    busy.answered = busy.answered || outcome == RequestOutcome::Answered;
    busy.failed = busy.failed || outcome == RequestOutcome::Failed;
    if (!busy.running.isEmpty())
        return;

    // Copied out because erase() destroys busy. The entry goes before the signals, so slots
    // already find isBusy() false, which KeyDisplay::showDial() needs to put the dial's icon back.
    const bool failed = busy.failed;
    const bool answered = busy.answered;
    m_keys.erase(key);
    if (m_away.contains(context))
        return;
    emit imageChanged(context, QString());
    if (failed)
        emit alertShown(context);
    else if (answered)
        emit okShown(context);
}

// On a busy key the alert shows over the animation, which goes on for the requests still running.
void KeyFeedback::alert(const QString &context)
{
    if (m_away.contains(context))
        return;
    if (!isBusy(context))
        emit imageChanged(context, QString());
    emit alertShown(context);
}

void KeyFeedback::hide(const QString &context)
{
    m_away.insert(context);
    const auto key = m_keys.find(context);
    if (key != m_keys.end())
        key->second.timer->stop();
}

void KeyFeedback::show(const QString &context)
{
    const bool wasAway = m_away.remove(context);
    // The frame number survives hide(), so a returning key resumes where it stopped.
    const auto key = m_keys.find(context);
    if (key == m_keys.end())
        emit imageChanged(context, QString());
    else if (wasAway)
        animate(context, key->second);
}

// Empty when the action has no artwork at this size: the key then shows no animation.
QString KeyFeedback::frameUrl(const QString &action, int frame)
{
    const QString cacheKey = QStringLiteral("%1@%2").arg(action).arg(m_imageSize);
    auto artwork = m_artwork.find(cacheKey);
    // A null image is cached as well, so missing artwork is looked up once per action and size.
    if (artwork == m_artwork.end())
        artwork = m_artwork.insert(cacheKey, KeyImages::artwork(action, m_imageSize));
    if (artwork->isNull())
        return {};
    QStringList &urls = m_frameCache[cacheKey];
    // Sized with empty strings first, so frames can be filled in any order: after a resume at
    // frame 3, that slot is drawn while 0 to 2 may still be empty.
    if (urls.isEmpty())
        urls = QStringList(KeyImages::kBusyFrameCount);
    if (urls.at(frame).isEmpty())
        urls[frame] = KeyImages::pngDataUrl(KeyImages::busyFrame(*artwork, frame));
    return urls.at(frame);
}

// SPDX-License-Identifier: MIT
#include "MessageCapture.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

// Qt's network threads log too, so every access goes through the lock.
struct Captured
{
    QMutex mutex;
    QList<MessageCapture::Entry> entries;
    QtMessageHandler echoTo = nullptr;
};

Captured &captured()
{
    static Captured state;
    return state;
}

void captureHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    QtMessageHandler echoTo = nullptr;
    {
        QMutexLocker lock(&captured().mutex);
        captured().entries.append({type, text});
        echoTo = captured().echoTo;
    }
    if (type != QtDebugMsg && echoTo)
        echoTo(type, context, text);
}

} // namespace

MessageCapture::MessageCapture(Echo echo)
{
    {
        QMutexLocker lock(&captured().mutex);
        captured().entries.clear();
    }
    m_previous = qInstallMessageHandler(captureHandler);
    QMutexLocker lock(&captured().mutex);
    captured().echoTo = echo == Echo::AboveDebug ? m_previous : nullptr;
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(m_previous);
    QMutexLocker lock(&captured().mutex);
    captured().entries.clear();
    captured().echoTo = nullptr;
}

QList<MessageCapture::Entry> MessageCapture::entries() const
{
    QMutexLocker lock(&captured().mutex);
    return captured().entries;
}

QStringList MessageCapture::texts(QtMsgType type) const
{
    QStringList result;
    for (const Entry &entry : entries()) {
        if (entry.type == type)
            result.append(entry.text);
    }
    return result;
}

qsizetype MessageCapture::count() const
{
    QMutexLocker lock(&captured().mutex);
    return captured().entries.size();
}

QStringList MessageCapture::textsSince(qsizetype first) const
{
    QStringList result;
    for (const Entry &entry : entries().mid(first))
        result.append(entry.text);
    return result;
}

bool MessageCapture::anyContains(const QString &needle) const
{
    for (const Entry &entry : entries()) {
        if (entry.text.contains(needle))
            return true;
    }
    return false;
}

void MessageCapture::clear()
{
    QMutexLocker lock(&captured().mutex);
    captured().entries.clear();
}

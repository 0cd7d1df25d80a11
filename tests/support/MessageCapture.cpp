// SPDX-License-Identifier: MIT
#include "MessageCapture.h"

namespace {

QList<MessageCapture::Entry> &captured()
{
    static QList<MessageCapture::Entry> entries;
    return entries;
}

void captureHandler(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    captured().append({type, text});
}

} // namespace

MessageCapture::MessageCapture()
    : m_previous(qInstallMessageHandler(captureHandler))
{
    captured().clear();
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(m_previous);
    captured().clear();
}

const QList<MessageCapture::Entry> &MessageCapture::entries() const
{
    return captured();
}

QStringList MessageCapture::texts(QtMsgType type) const
{
    QStringList result;
    for (const Entry &entry : captured()) {
        if (entry.type == type)
            result.append(entry.text);
    }
    return result;
}

bool MessageCapture::anyContains(const QString &needle) const
{
    for (const Entry &entry : captured()) {
        if (entry.text.contains(needle))
            return true;
    }
    return false;
}

void MessageCapture::clear()
{
    captured().clear();
}

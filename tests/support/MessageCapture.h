// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Records every Qt message of the test process while it lives, then puts the previous
// handler back. One at a time.
class MessageCapture final
{
public:
    struct Entry
    {
        QtMsgType type;
        QString text;
    };

    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    const QList<Entry> &entries() const;
    // Texts of the messages of one level, in order.
    QStringList texts(QtMsgType type) const;
    bool anyContains(const QString &needle) const;
    void clear();

private:
    QtMessageHandler m_previous;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Records every Qt message of the test process, from any thread, while it lives, then puts the
// previous handler back. One at a time.
class MessageCapture final
{
public:
    struct Entry
    {
        QtMsgType type;
        QString text;
    };

    // Whether the messages also reach the handler before this one, and so the test's output.
    enum class Echo {
        Nothing,
        AboveDebug,
    };

    explicit MessageCapture(Echo echo = Echo::Nothing);
    ~MessageCapture();
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    QList<Entry> entries() const;
    // Texts of the messages of one level, in order.
    QStringList texts(QtMsgType type) const;
    // How many messages came so far, of every level.
    qsizetype count() const;
    // Texts of every level from the message numbered first on, in order.
    QStringList textsSince(qsizetype first) const;
    bool anyContains(const QString &needle) const;
    void clear();

private:
    QtMessageHandler m_previous;
};

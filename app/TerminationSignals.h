// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

// Hears the system ask the program to end and tells of it from the main thread's event loop,
// where any work is safe: on Unix SIGTERM (a host quitting; OpenDeck also through
// PR_SET_PDEATHSIG), SIGHUP (a logout) and SIGINT (Ctrl+C); on Windows the console's Ctrl+C,
// Ctrl+Break, close, logoff and shutdown events. While it lives these no longer end the process
// by themselves. One at a time, made after the application object and gone before it.
class TerminationSignals final : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    // name: as the system names it, "SIGTERM" or "CTRL_CLOSE_EVENT".
    void received(const QString &name);
};

// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/ClipboardSnapshot.h"

#include <QObject>
#include <QTimer>

// Puts back content a password manager marked for clipboard managers (ClipboardSnapshot::
// isMarkedSecret) without it passing for unmarked content. A clipboard manager reads each new
// owner's formats, then its text; put back the moment the application has copied, the content
// would answer a text request the manager made of the application's copy, which carried no mark,
// and the password would enter its history. So first only the marks go on the clipboard: a late
// request gets no text, and a manager reading the new owner sees the mark. Once the managers have
// read that owner (a read of the marks, then a moment of quiet, or kLongestWaitMs), the whole
// content goes back, marks and all, as a second owner that they again skip.
// ClipboardRestore makes one per marked content; it deletes itself once done.
class MarkedRestore final : public QObject
{
public:
    static constexpr int kQuietMs = 100;
    static constexpr int kLongestWaitMs = 1000;

    // Puts the marks on the clipboard now, the whole content later.
    MarkedRestore(ClipboardSnapshot saved, QObject *parent);

    // The second step now, before anything else uses the clipboard: a capture or a paste must
    // keep the whole content, not the marks alone.
    void complete();
    // Its second step is made (or was given up): it deletes itself.
    bool isDone() const { return m_ended; }

private:
    void read();
    void end();

    ClipboardSnapshot m_saved;
    const QObject *m_marks = nullptr;
    QTimer m_quiet;
    QTimer m_longest;
    bool m_ended = false;
};

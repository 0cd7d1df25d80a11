// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/ClipboardSnapshot.h"
#include "plugin/SelectedText.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

class ClipboardRestore;

// One capture of the text selected in the foreground application, as a turn of ClipboardTurns.
// On X11 that is its PRIMARY selection where it is current (no chord, the clipboard untouched); a
// terminal gets no chord at all. Otherwise it makes the application copy its selection (Ctrl+C)
// and the result is the copied text. Only a change made by the application the chord went to is
// its copy. When the copy changed the clipboard, whatever the clipboard held before is put back;
// when it changed nothing, or another application changed it (or the system cannot say which),
// nothing was selected: the result is empty, and the clipboard is left as it is. Either way a
// copy of the focused application landing later (up to kLateCopyMs after the chord) is undone.
// Only a change made after the chord counts: one the system reported earlier is handled first.
// Where no chord can be sent, the result is the clipboard's text.
//
// It never waits inside a call: the wait for the copy is a step of its own, ended by the
// clipboard's change or a timer, and the event loop runs meanwhile.
class SelectionCopy final : public QObject
{
public:
    using Done = std::function<void(const SelectedText &captured)>;

    SelectionCopy(ClipboardRestore &restore, QObject *parent = nullptr);

    // Starts a capture; done hears its result, at once where no copy is waited for (PRIMARY, a
    // terminal, no chord), otherwise later. One capture at a time.
    void start(Done done);

private:
    // How the wait for the chord's copy ended.
    enum class CopyWait {
        NoChange,
        Copied, // the application the chord went to changed the clipboard
        ChangedElsewhere, // another application did, or the system cannot say who
    };

    void sendChord();
    void waitEnded(bool changed);
    void finish(CopyWait wait);
    void deliver(const SelectedText &captured);

    ClipboardRestore &m_restore;
    Done m_done;
    std::uint64_t m_focus = 0;
    ClipboardSnapshot m_saved;
    QElapsedTimer m_sinceChord;
    QTimer m_wait;
    QMetaObject::Connection m_changed;
};

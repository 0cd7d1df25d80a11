// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/ClipboardSnapshot.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

// What the clipboard held before a capture or a paste, on its way back: the content put back
// (marked content in two steps, MarkedRestore), and the watch for a late copy of the chord after
// a capture. ClipboardTurns owns the one of the program.
class ClipboardRestore final : public QObject
{
    Q_OBJECT

public:
    explicit ClipboardRestore(QObject *parent = nullptr);
    // Marked content still on its way is put back whole.
    ~ClipboardRestore() override;

    // Puts saved back: marked content in two steps, anything else at once.
    void putBack(ClipboardSnapshot saved);
    // Whether marked content is still on its way back (its second step to come).
    bool isMarkedUnderWay() const;

    // Watches the clipboard for remainingMs: a change the focused application makes is the
    // chord's copy, late or made again, and saved goes back over it. The first change ends the
    // watch; one by another application or by this process stays, as does one whose owner the
    // system cannot name. Nothing is watched when remainingMs is not positive.
    void watchLateCopy(ClipboardSnapshot saved, std::uint64_t focused, int remainingMs);

    // Before anything else uses the clipboard: the watch ends, and marked content is back whole.
    void settle();

    // Calls then once no late copy of the last capture can land any more and marked content is
    // back whole: at once, or when the watch ends or that content is back. Not at all if context
    // goes first.
    void afterLateCopies(QObject *context, std::function<void()> then) const;

private:
    QPointer<QObject> m_watch;
    QPointer<QObject> m_marked;
};

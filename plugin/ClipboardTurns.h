// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/ClipboardRestore.h"
#include "plugin/QuillvaneUtils.h"
#include "plugin/SelectedText.h"
#include "plugin/SelectionCopy.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

// The one user of the clipboard in the program: the captures of the selected text, the check of
// the selection before a paste, and the pastes of answers take turns, one at a time, each a few
// steps driven by the clipboard's signals and timers. Nothing here waits inside a call, so each
// host event is handled whole, never in the middle of another.
//
// A turn starts once the caller has returned. A capture asked for while another turn is under way
// waits for it (a paste's application may not have taken its text yet), and captures go before
// the pastes that wait: the user's newest key copies the selection as it is. Each result goes out
// as soon as its capture is made, so its request starts at once. What a result opens must leave
// the keyboard focus where it is until settled() is emitted: the copy chord of another key tapped
// right away still has to reach the application the user was working in.
class ClipboardTurns final : public QObject
{
    Q_OBJECT

public:
    // What the selection of a window of this program is, when one has the keyboard focus.
    using OwnSelection = std::function<std::optional<QString>()>;
    using Captured = std::function<void(const SelectedText &captured)>;

    enum class PasteKind {
        Replace,
        InsertAfter,
        Copy,
    };
    enum class PasteResult {
        Pasted,
        NotTaken,
        NoChord,
        FocusMoved,
        SourceGone,
        SourceNotForward,
        SelectionChanged,
    };

    // An answer to go where the selection it was asked about is (or to the clipboard).
    struct Paste
    {
        QString text;
        // The window that had the focus at the key's press.
        std::uint64_t focus = 0;
        PasteKind kind = PasteKind::Replace;
        // Asked for from a window of ours, which has the focus now: the window the selection came
        // from is brought to the front first.
        bool fromWindow = false;
        std::function<void(PasteResult)> done;
        // The text the answer is about, as the capture copied it: the answer goes over or after the
        // selection only while the selection is still that text. None: it goes where the caret is.
        std::optional<QString> selection;
    };

    // settleMs: how long after a capture no further one must be asked for before the turns count
    // as settled.
    ClipboardTurns(OwnSelection ownSelection, int settleMs, QObject *parent = nullptr);

    // Queues a capture; done receives its result, in the order the captures were queued.
    void capture(Captured done);
    // Queues a paste; its done hears where the text went.
    void paste(Paste paste);

    // A capture is waiting, running, or was made less than settleMs ago.
    bool isBusy() const;

    // No turn starts any more, and none of those waiting is made. closed is called once no copy
    // chord is on its way: at once, or when the capture under way has put the clipboard back.
    void close(std::function<void()> closed);

    // Calls then once no late copy of the last capture can land any more and a password manager's
    // content is back whole (ClipboardRestore::afterLateCopies).
    void afterLateCopies(QObject *context, std::function<void()> then) const;

signals:
    // No capture has been waiting or running for settleMs: the focus is free to move.
    void settled();
    // What happened to a paste, for the host's log.
    void logMessage(const QString &message);

private:
    void schedule();
    void next();
    void runCapture(const Captured &done);
    void captureMade(const Captured &done, const SelectedText &captured);
    void logCannotCopy();
    void runPaste(const Paste &paste);
    void waitForSource(const Paste &paste);
    void checkSelection(const Paste &paste);
    void selectionChecked(const Paste &paste, const SelectedText &now);
    void startPaste(const Paste &paste);
    void logPaste(const Paste &paste, QuillvaneUtils::PasteOutcome outcome);
    void finishPaste(const Paste &paste, PasteResult result);

    OwnSelection m_ownSelection;
    ClipboardRestore m_restore;
    SelectionCopy m_copy;
    QList<Captured> m_captures;
    QList<Paste> m_pastes;
    QTimer m_settle;
    // A turn is under way; a copy chord of it (a capture or a check) is.
    bool m_turn = false;
    bool m_copying = false;
    // A capture's result is being handed over.
    bool m_delivering = false;
    bool m_scheduled = false;
    bool m_inNext = false;
    bool m_closed = false;
    std::function<void()> m_whenClosed;
    // Why no copy chord can be sent here has been logged.
    bool m_cannotCopyLogged = false;
};

// SPDX-License-Identifier: MIT
#include "plugin/SelectionCopy.h"

#include "plugin/ClipboardOwner.h"
#include "plugin/ClipboardRestore.h"
#include "plugin/CopyChord.h"
#include "plugin/FocusedWindow.h"
#include "plugin/PrimarySelection.h"
#include "plugin/QuillvaneUtils.h"
#include "plugin/TerminalWindows.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>

#include <utility>

namespace {

QString clipboardText()
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

} // namespace

SelectionCopy::SelectionCopy(ClipboardRestore &restore, QObject *parent)
    : QObject(parent)
    , m_restore(restore)
{
    m_wait.setSingleShot(true);
    m_wait.setInterval(QuillvaneUtils::kCopyWaitMs);
    connect(&m_wait, &QTimer::timeout, this, [this] { waitEnded(false); });
}

void SelectionCopy::start(Done done)
{
    m_done = std::move(done);
    if (!CopyChord::isAvailable()) {
        // No copy is coming: the clipboard as it is, left alone.
        const QString text = clipboardText();
        qDebug() << "SelectionCopy => no copy chord, result:" << text;
        deliver({text, SelectedText::Origin::Clipboard, text});
        return;
    }

    // A terminal takes Ctrl+C for an interrupt: it gets no chord at all, and on X11 its
    // selection is what it put on PRIMARY, which a terminal that does not say when the user last
    // clicked in it (xterm) keeps after a click has cleared it, as its own middle click pastes it.
    m_focus = FocusedWindow::current();
    const bool terminal = TerminalWindows::isTerminal(FocusedWindow::windowClass(m_focus));
    const auto unsure = terminal ? PrimarySelection::Unsure::Take : PrimarySelection::Unsure::Refuse;
    if (std::optional<QString> selected = PrimarySelection::textOf(m_focus, unsure)) {
        qDebug() << "SelectionCopy => the selection, from PRIMARY:" << *selected;
        deliver({*selected, SelectedText::Origin::Copied, clipboardText()});
        return;
    }
    if (terminal) {
        qDebug() << "SelectionCopy => a terminal with nothing selected: no chord";
        deliver({QString(), SelectedText::Origin::NothingCopied, clipboardText()});
        return;
    }

    // A change the system reported before the chord is handled first, by the event loop, so that
    // only the chord's copy can end the wait that follows.
    m_restore.settle();
    CopyChord::catchUpWithNotices();
    QTimer::singleShot(0, this, &SelectionCopy::sendChord);
}

// Qt hears of another application's copy only from the event loop: X events on X11, the
// clipboard-update message on Windows. A blocked thread would read back what this process put
// there itself last, and on Windows would keep the copying application waiting for this process,
// the clipboard's owner since the last capture, to let go. So the wait is a step of its own: it
// ends when the clipboard changes or the time is up. Only the focused application's change is the
// chord's copy: another program copying meanwhile, or a password manager clearing its password,
// ends the wait too, and what it left is nothing to send.
void SelectionCopy::sendChord()
{
    // Taken before the chord: once the application has copied, what the clipboard held is gone.
    m_saved = ClipboardSnapshot::take();
    if (!CopyChord::inject()) {
        const QString text = clipboardText();
        qDebug() << "SelectionCopy => no copy chord, result:" << text;
        deliver({text, SelectedText::Origin::Clipboard, text});
        return;
    }
    m_sinceChord.start();
    // Queued: on Windows Qt drops its own content after telling of another application's copy,
    // so content put back while it tells would be gone at once.
    m_changed = connect(
        QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
        [this] {
            if (m_wait.isActive())
                waitEnded(true);
        },
        Qt::QueuedConnection);
    m_wait.start();
}

void SelectionCopy::waitEnded(bool changed)
{
    disconnect(m_changed);
    m_wait.stop();
    if (!changed)
        finish(CopyWait::NoChange);
    else if (ClipboardOwner::against(m_focus) == ClipboardOwner::Verdict::FocusedApplication)
        finish(CopyWait::Copied);
    else
        finish(CopyWait::ChangedElsewhere);
}

void SelectionCopy::finish(CopyWait wait)
{
    const QString before = m_saved.text();
    const int remainingMs = QuillvaneUtils::kLateCopyMs - int(m_sinceChord.elapsed());
    if (wait == CopyWait::ChangedElsewhere) {
        qDebug() << "SelectionCopy => the clipboard changed, but not by the focused application";
        // What the other application left is the user's clipboard now: a late copy of the chord
        // gives way to that, not to what was there before.
        m_saved = ClipboardSnapshot::take();
    }
    if (wait != CopyWait::Copied) {
        qDebug() << "SelectionCopy => nothing copied";
        m_restore.watchLateCopy(std::move(m_saved), m_focus, remainingMs);
        deliver({QString(), SelectedText::Origin::NothingCopied, before});
        return;
    }
    const SelectedText result{clipboardText(), SelectedText::Origin::Copied, before};
    m_restore.putBack(std::move(m_saved));
    // Kept again, as this process now holds it: taking it shares the data, copying nothing. Marked
    // content is on its way back still, and a late copy is not undone over it.
    if (!m_restore.isMarkedUnderWay())
        m_restore.watchLateCopy(ClipboardSnapshot::take(), m_focus, remainingMs);
    qDebug() << "SelectionCopy => result:" << result.text;
    deliver(result);
}

void SelectionCopy::deliver(const SelectedText &captured)
{
    m_saved = ClipboardSnapshot();
    const Done done = std::exchange(m_done, nullptr);
    if (done)
        done(captured);
}

// SPDX-License-Identifier: MIT
#include "plugin/ClipboardTurns.h"

#include "plugin/CopyChord.h"
#include "plugin/FocusedWindow.h"
#include "plugin/PasteUnderWay.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMap>
#include <QMetaObject>
#include <QPointer>

#include <utility>

namespace {

// How long the window a selection came from may take to come to the front when a window of ours
// asks for it (a window manager animating, a busy application), and how often it is looked at.
constexpr int kBringForwardMs = 2000;
constexpr int kFocusPollMs = 20;

} // namespace

ClipboardTurns::ClipboardTurns(OwnSelection ownSelection, int settleMs, QObject *parent)
    : QObject(parent)
    , m_ownSelection(std::move(ownSelection))
    , m_copy(m_restore)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, &ClipboardTurns::settled);
}

void ClipboardTurns::capture(Captured done)
{
    if (m_closed)
        return;
    m_captures.append(std::move(done));
    m_settle.stop();
    schedule();
}

// A paste goes at once when nothing else holds the clipboard.
void ClipboardTurns::paste(Paste paste)
{
    if (m_closed)
        return;
    m_pastes.append(std::move(paste));
    next();
}

bool ClipboardTurns::isBusy() const
{
    return !m_captures.isEmpty() || m_copying || m_delivering || m_settle.isActive();
}

void ClipboardTurns::close(std::function<void()> closed)
{
    m_closed = true;
    m_captures.clear();
    m_pastes.clear();
    if (m_copying)
        m_whenClosed = std::move(closed);
    else
        closed();
}

void ClipboardTurns::afterLateCopies(QObject *context, std::function<void()> then) const
{
    m_restore.afterLateCopies(context, std::move(then));
}

// A capture waits for the host event that asked for it to be handled.
void ClipboardTurns::schedule()
{
    if (std::exchange(m_scheduled, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scheduled = false;
            next();
        },
        Qt::QueuedConnection);
}

// A turn that ends at once hands over to the next here; one that ends later calls this again.
void ClipboardTurns::next()
{
    if (m_inNext)
        return;
    m_inNext = true;
    while (!m_turn && !m_closed) {
        if (!m_captures.isEmpty() && !m_scheduled)
            runCapture(m_captures.takeFirst());
        else if (!m_pastes.isEmpty())
            runPaste(m_pastes.takeFirst());
        else
            break;
    }
    m_inNext = false;
}

// A window of ours answers for itself, with no chord and the clipboard left alone: a chord would
// reach that window, and Qt would hold it back as this process's input until the wait is over,
// then copy over the user's clipboard. Where no chord can be sent, a window of ours with nothing
// selected leaves the text to the clipboard, as any other window does there.
void ClipboardTurns::runCapture(const Captured &done)
{
    m_turn = true;
    m_copying = true;
    const std::optional<QString> own = m_ownSelection ? m_ownSelection() : std::nullopt;
    if (own && (!own->isEmpty() || CopyChord::isAvailable())) {
        captureMade(
            done, {*own, SelectedText::Origin::OwnWindow, QGuiApplication::clipboard()->text(QClipboard::Clipboard)});
        return;
    }
    m_copy.start([this, done](const SelectedText &captured) { captureMade(done, captured); });
}

void ClipboardTurns::captureMade(const Captured &done, const SelectedText &captured)
{
    m_copying = false;
    m_turn = false;
    if (m_closed) {
        if (const auto closed = std::exchange(m_whenClosed, nullptr))
            closed();
    } else if (captured.origin == SelectedText::Origin::Clipboard) {
        logCannotCopy();
    }
    // What the result opens counts towards the settling: on Windows a window that takes long to
    // build must not be told to come forward as it first shows, or the system keeps it behind.
    m_delivering = true;
    done(captured);
    m_delivering = false;
    if (m_captures.isEmpty() && !m_closed)
        m_settle.start();
    next();
}

// Once a run: every prompt key meets the same system.
void ClipboardTurns::logCannotCopy()
{
    if (std::exchange(m_cannotCopyLogged, true))
        return;
    const char *reason = CopyChord::unavailableReason();
    qInfo("Quillvane cannot copy the selection on this system (%s): prompt keys take the clipboard's text",
        *reason ? reason : "the keys could not be sent");
}

// The answer goes where the selection was only if the user is still there: in another window
// it would land in the wrong place, so it opens in the prompt window instead. Asked for from a
// window of ours, the window the selection came from is brought back first.
void ClipboardTurns::runPaste(const Paste &paste)
{
    m_turn = true;
    if (paste.kind == PasteKind::Copy) {
        // A late copy of the last capture must not land over it.
        m_restore.settle();
        QGuiApplication::clipboard()->setText(paste.text, QClipboard::Clipboard);
        emit logMessage(QStringLiteral("Copied the answer to the clipboard"));
        finishPaste(paste, PasteResult::Pasted);
    } else if (paste.fromWindow) {
        if (FocusedWindow::activate(paste.focus)) {
            waitForSource(paste);
        } else {
            emit logMessage(QStringLiteral("The window the text came from has closed: nothing was pasted"));
            finishPaste(paste, PasteResult::SourceGone);
        }
    } else if (FocusedWindow::current() != paste.focus) {
        emit logMessage(QStringLiteral("The focus moved since the key was pressed: the answer opens in the window"));
        finishPaste(paste, PasteResult::FocusMoved);
    } else {
        checkSelection(paste);
    }
}

// The system (a window manager) may take a moment to hand the focus over, or refuse: the paste
// goes out once the window has it, never into whatever has it meanwhile.
void ClipboardTurns::waitForSource(const Paste &paste)
{
    auto *poll = new QTimer(this);
    QElapsedTimer since;
    since.start();
    connect(poll, &QTimer::timeout, this, [this, poll, since, paste] {
        const bool arrived = FocusedWindow::current() == paste.focus;
        if (!arrived && since.elapsed() < kBringForwardMs && !m_closed)
            return;
        poll->stop();
        poll->deleteLater();
        if (arrived && !m_closed) {
            checkSelection(paste);
            return;
        }
        emit logMessage(QStringLiteral("The window the text came from did not come to the front"));
        finishPaste(paste, PasteResult::SourceNotForward);
    });
    poll->start(kFocusPollMs);
}

// A slow answer finds the user elsewhere in the same window, another paragraph selected: the
// answer goes only over (or after) the text it was asked about. The selection is copied again,
// as a capture copies it (the chord, the wait, the clipboard put back), and compared.
// Where no chord can be sent no paste can be either, and the paste says so itself.
void ClipboardTurns::checkSelection(const Paste &paste)
{
    if (!paste.selection || !CopyChord::isAvailable()) {
        startPaste(paste);
        return;
    }
    m_copying = true;
    m_settle.stop();
    const std::optional<QString> own = m_ownSelection ? m_ownSelection() : std::nullopt;
    if (own) {
        selectionChecked(
            paste, {*own, SelectedText::Origin::OwnWindow, QGuiApplication::clipboard()->text(QClipboard::Clipboard)});
        return;
    }
    m_copy.start([this, paste](const SelectedText &now) { selectionChecked(paste, now); });
}

// What a window of ours or no copy gives cannot tell: nothing is pasted then either.
void ClipboardTurns::selectionChecked(const Paste &paste, const SelectedText &now)
{
    m_copying = false;
    if (m_captures.isEmpty())
        m_settle.start();
    if (const auto closed = std::exchange(m_whenClosed, nullptr))
        closed();
    const bool focused = FocusedWindow::current() == paste.focus;
    if (focused && !m_closed && now.origin == SelectedText::Origin::Copied && now.text == *paste.selection) {
        startPaste(paste);
        return;
    }
    const QString where = paste.fromWindow ? QStringLiteral("the answer stays in the window")
                                           : QStringLiteral("the answer opens in the window");
    if (!focused) {
        emit logMessage(QStringLiteral("The focus moved since the key was pressed: ") + where);
        finishPaste(paste, PasteResult::FocusMoved);
    } else {
        emit logMessage(QStringLiteral("The selection has changed since it was copied: ") + where);
        finishPaste(paste, PasteResult::SelectionChanged);
    }
}

void ClipboardTurns::startPaste(const Paste &paste)
{
    QPointer<ClipboardTurns> guard(this);
    const auto place = paste.kind == PasteKind::InsertAfter ? QuillvaneUtils::PastePlace::AfterSelection
                                                            : QuillvaneUtils::PastePlace::OverSelection;
    PasteUnderWay::start(
        m_restore, paste.text, paste.focus, place, [guard, paste](QuillvaneUtils::PasteOutcome outcome) {
            const QMap<QuillvaneUtils::PasteOutcome, PasteResult> results{
                {QuillvaneUtils::PasteOutcome::Pasted, PasteResult::Pasted},
                {QuillvaneUtils::PasteOutcome::NotTaken, PasteResult::NotTaken},
                {QuillvaneUtils::PasteOutcome::NoChord, PasteResult::NoChord}};
            if (!guard) {
                paste.done(results.value(outcome));
                return;
            }
            guard->logPaste(paste, outcome);
            guard->finishPaste(paste, results.value(outcome));
        });
}

void ClipboardTurns::logPaste(const Paste &paste, QuillvaneUtils::PasteOutcome outcome)
{
    const QString where
        = paste.fromWindow ? QStringLiteral("stays in the window") : QStringLiteral("opens in the window");
    switch (outcome) {
    case QuillvaneUtils::PasteOutcome::Pasted:
        emit logMessage(paste.kind == PasteKind::InsertAfter
                ? QStringLiteral("Inserted the answer after the selection")
                : QStringLiteral("Replaced the selection with the answer"));
        break;
    case QuillvaneUtils::PasteOutcome::NotTaken:
        emit logMessage(QStringLiteral("The application did not paste the answer: it ") + where);
        break;
    case QuillvaneUtils::PasteOutcome::NoChord:
        emit logMessage(QStringLiteral("Keys cannot be sent here: the answer ") + where);
        break;
    }
}

// The clipboard is free before done hears the result: what done asks for next may use it.
void ClipboardTurns::finishPaste(const Paste &paste, PasteResult result)
{
    m_turn = false;
    QPointer<ClipboardTurns> guard(this);
    paste.done(result);
    if (guard)
        next();
}

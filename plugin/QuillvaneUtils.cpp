// SPDX-License-Identifier: MIT
#include "plugin/QuillvaneUtils.h"

#include "plugin/ClipboardOwner.h"
#include "plugin/ClipboardSnapshot.h"
#include "plugin/CopyChord.h"
#include "plugin/FocusedWindow.h"
#include "plugin/MarkedRestore.h"
#include "plugin/PasteReader.h"
#include "plugin/PrimarySelection.h"
#include "plugin/TerminalWindows.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace {

// How the wait for the chord's copy ended.
enum class CopyWait {
    NoChange,
    Copied, // the application the chord went to changed the clipboard
    ChangedElsewhere, // another application did, or the system cannot say who
};

// Qt hears of another application's copy only from the event loop: X events on X11, the
// clipboard-update message on Windows. A blocked thread would read back what this process put
// there itself last, and on Windows would keep the copying application waiting for this process,
// the clipboard's owner since the last capture, to let go. So events keep flowing, user input
// excepted, until the clipboard changes or the time is up. Only the focused application's change
// is the chord's copy: another program copying meanwhile, or a password manager clearing its
// password, ends the wait too, and what it left is nothing to send.
CopyWait waitForCopy(QClipboard *clipboard, std::uint64_t focused)
{
    bool changed = false;
    QEventLoop loop;
    QObject::connect(clipboard, &QClipboard::dataChanged, &loop, [&] {
        changed = true;
        loop.quit();
    });
    QTimer::singleShot(QuillvaneUtils::kCopyWaitMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!changed)
        return CopyWait::NoChange;
    return ClipboardOwner::against(focused) == ClipboardOwner::Verdict::FocusedApplication ? CopyWait::Copied
                                                                                           : CopyWait::ChangedElsewhere;
}

// A change the system reported before the chord is handled now, so that only the chord's copy can
// end the wait that follows. User input stays held back, as during the wait.
void catchUpWithClipboardNotices()
{
    CopyChord::catchUpWithNotices();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Watches the clipboard for the rest of kLateCopyMs after a capture: a change the focused
// application makes is the chord's copy, late or made again, and the saved content goes back over
// it. The first change ends the watch; one by another application (a password manager clearing
// the password it put there) or by this process (a paste, a copy from a window, a clear) stays, as
// does one whose owner the system cannot name. The next capture or paste ends the watch too.
// Child of the clipboard, so it never outlives the application.
class LateCopyWatch final : public QObject
{
public:
    static void start(ClipboardSnapshot saved, std::uint64_t focused, int remainingMs)
    {
        stop();
        if (remainingMs > 0)
            s_current = new LateCopyWatch(std::move(saved), focused, remainingMs);
    }

    static void stop()
    {
        if (s_current)
            s_current->end();
    }

    static QObject *current() { return s_current; }

private:
    LateCopyWatch(ClipboardSnapshot saved, std::uint64_t focused, int remainingMs)
        : QObject(QGuiApplication::clipboard())
        , m_saved(std::move(saved))
        , m_focused(focused)
    {
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &LateCopyWatch::changed);
        QTimer::singleShot(remainingMs, this, &LateCopyWatch::end);
    }

    void changed()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        end();
        if (clipboard->ownsClipboard())
            return;
        if (ClipboardOwner::against(m_focused) != ClipboardOwner::Verdict::FocusedApplication) {
            qDebug() << "QuillvaneUtils => another application changed the clipboard after the capture: it stays";
            return;
        }
        const QMimeData *now = clipboard->mimeData(QClipboard::Clipboard);
        if (!now || now->formats().isEmpty())
            return;
        qDebug() << "QuillvaneUtils => a copy after the capture: the clipboard's content goes back";
        MarkedRestore::putBack(std::move(m_saved));
    }

    void end()
    {
        disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
        deleteLater();
        s_current = nullptr;
    }

    ClipboardSnapshot m_saved;
    std::uint64_t m_focused;
    static QPointer<LateCopyWatch> s_current;
};

QPointer<LateCopyWatch> LateCopyWatch::s_current;

// No copy is coming: the clipboard as it is, left alone.
SelectedText clipboardAsItIs(QClipboard *clipboard)
{
    const QString text = clipboard->text(QClipboard::Clipboard);
    const SelectedText result{text, SelectedText::Origin::Clipboard, text};
    qDebug() << "QuillvaneUtils => no copy chord, result:" << result.text;
    return result;
}

// The text of a paste, noting each time an application takes it. On X11 Qt renders it for other
// applications as bytes (QMimeData::data); a text widget of this process pasting asks for the text
// itself (QMimeData::text).
class PasteMimeData final : public QMimeData
{
public:
    explicit PasteMimeData(std::function<void(bool inProcess)> taken)
        : m_taken(std::move(taken))
    {
    }

protected:
    QVariant retrieveData(const QString &format, QMetaType type) const override
    {
        m_taken(type.id() == QMetaType::QString);
        return QMimeData::retrieveData(format, type);
    }

private:
    std::function<void(bool inProcess)> m_taken;
};

// One paste under way: the clipboard holds the text until the target application has taken it.
// Applications ask for the data when the paste chord reaches them, not before, and nothing says
// when they are done: the clipboard goes back once the target has not asked for a while. Others
// (a clipboard manager reads every new content at once) get the text too, but their reads say
// nothing of the paste: were the clipboard to go back after them, a target handling the chord
// later would paste what the user had copied before. So the text stays until the target has
// read it, or for kPasteLimitMs at most; then the paste did not happen.
class PasteUnderWay final : public QObject
{
public:
    PasteUnderWay(ClipboardSnapshot saved, std::function<void(QuillvaneUtils::PasteOutcome)> done)
        : m_saved(std::move(saved))
        , m_done(std::move(done))
    {
        m_settle.setSingleShot(true);
        m_limit.setSingleShot(true);
        connect(&m_settle, &QTimer::timeout, this, [this] { finish(QuillvaneUtils::PasteOutcome::Pasted); });
        connect(&m_limit, &QTimer::timeout, this, &PasteUnderWay::limitReached);
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &PasteUnderWay::clipboardChanged);
        // Qt hands what this process owns to the clipboard manager as the application object goes:
        // that must be the user's content, not the text.
        connect(qApp, &QCoreApplication::aboutToQuit, this, &PasteUnderWay::abandon);
    }

    QMimeData *makeData(const QString &text)
    {
        auto *data = new PasteMimeData([this](bool inProcess) { taken(inProcess); });
        data->setText(text);
        m_data = data;
        return data;
    }

    void waitForPaste()
    {
        m_chordSent = true;
        m_limit.start(QuillvaneUtils::kPasteLimitMs);
    }

    // What another application copied meanwhile stays: only the paste's own text goes.
    void finish(QuillvaneUtils::PasteOutcome outcome)
    {
        if (!end())
            return;
        qDebug() << "QuillvaneUtils::pasteText outcome:" << int(outcome);
        m_done(outcome);
    }

private:
    bool holdsText() const { return m_data && QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard) == m_data; }

    // Once past the limit, reads no longer put the end off: a target that keeps reading gets a
    // last kPasteSettleMs.
    void taken(bool inProcess)
    {
        if (!m_chordSent || !PasteReader::targetIsReading(inProcess))
            return;
        m_targetRead = true;
        if (!m_limitReached)
            m_settle.start(QuillvaneUtils::kPasteSettleMs);
    }

    void limitReached()
    {
        m_limitReached = true;
        if (!m_targetRead)
            finish(QuillvaneUtils::PasteOutcome::NotTaken);
    }

    // Another application copied: a paste from now on takes its content, never the user's old one.
    void clipboardChanged()
    {
        if (m_chordSent && !holdsText())
            finish(m_targetRead ? QuillvaneUtils::PasteOutcome::Pasted : QuillvaneUtils::PasteOutcome::NotTaken);
    }

    void abandon()
    {
        if (end())
            qDebug() << "QuillvaneUtils::pasteText ended by the application's end";
    }

    // Puts the clipboard back if it still holds the text; false when already done.
    bool end()
    {
        if (m_ended)
            return false;
        m_ended = true;
        m_settle.stop();
        m_limit.stop();
        disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
        PasteReader::stop();
        if (holdsText())
            MarkedRestore::putBack(std::move(m_saved));
        deleteLater();
        return true;
    }

    ClipboardSnapshot m_saved;
    std::function<void(QuillvaneUtils::PasteOutcome)> m_done;
    // Qt deletes it when the clipboard changes hands.
    QPointer<QMimeData> m_data;
    QTimer m_settle;
    QTimer m_limit;
    bool m_chordSent = false;
    bool m_targetRead = false;
    bool m_limitReached = false;
    bool m_ended = false;
};

} // namespace

namespace QuillvaneUtils {

SelectedText copySelectedText()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!CopyChord::isAvailable())
        return clipboardAsItIs(clipboard);

    // A terminal takes Ctrl+C for an interrupt: it gets no chord at all, and on X11 its
    // selection is what it put on PRIMARY, which a terminal that does not say when the user last
    // clicked in it (xterm) keeps after a click has cleared it, as its own middle click pastes it.
    const std::uint64_t focus = FocusedWindow::current();
    const bool terminal = TerminalWindows::isTerminal(FocusedWindow::windowClass(focus));
    const auto unsure = terminal ? PrimarySelection::Unsure::Take : PrimarySelection::Unsure::Refuse;
    if (std::optional<QString> selected = PrimarySelection::textOf(focus, unsure)) {
        qDebug() << Q_FUNC_INFO << "the selection, from PRIMARY:" << *selected;
        return {*selected, SelectedText::Origin::Copied, clipboard->text(QClipboard::Clipboard)};
    }
    if (terminal) {
        qDebug() << Q_FUNC_INFO << "a terminal with nothing selected: no chord";
        return {QString(), SelectedText::Origin::NothingCopied, clipboard->text(QClipboard::Clipboard)};
    }

    LateCopyWatch::stop();
    MarkedRestore::finish();
    catchUpWithClipboardNotices();
    // Taken before the chord: once the application has copied, what the clipboard held is gone.
    ClipboardSnapshot saved = ClipboardSnapshot::take();
    if (!CopyChord::inject())
        return clipboardAsItIs(clipboard);
    const QString before = saved.text();
    QElapsedTimer sinceChord;
    sinceChord.start();
    const CopyWait wait = waitForCopy(clipboard, focus);
    if (wait == CopyWait::ChangedElsewhere) {
        qDebug() << Q_FUNC_INFO << "the clipboard changed, but not by the focused application";
        // What the other application left is the user's clipboard now: a late copy of the chord
        // gives way to that, not to what was there before.
        saved = ClipboardSnapshot::take();
    }
    if (wait != CopyWait::Copied) {
        qDebug() << Q_FUNC_INFO << "nothing copied";
        LateCopyWatch::start(std::move(saved), focus, kLateCopyMs - int(sinceChord.elapsed()));
        return {QString(), SelectedText::Origin::NothingCopied, before};
    }
    const SelectedText result{clipboard->text(QClipboard::Clipboard), SelectedText::Origin::Copied, before};
    MarkedRestore::putBack(std::move(saved));
    // Kept again, as this process now holds it: taking it shares the data, copying nothing. Marked
    // content is on its way back still, and a late copy is not undone over it.
    if (!MarkedRestore::isUnderWay())
        LateCopyWatch::start(ClipboardSnapshot::take(), focus, kLateCopyMs - int(sinceChord.elapsed()));
    qDebug() << Q_FUNC_INFO << "result:" << result.text;
    return result;
}

// The watch deletes itself when it ends.
void afterLateCopies(QObject *context, std::function<void()> then)
{
    QObject *watch = LateCopyWatch::current();
    if (!watch)
        watch = MarkedRestore::current();
    if (watch)
        QObject::connect(watch, &QObject::destroyed, context, [then = std::move(then)] { then(); });
    else
        then();
}

void pasteText(const QString &text, std::uint64_t target, std::function<void(PasteOutcome)> done, PastePlace place)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    LateCopyWatch::stop();
    MarkedRestore::finish();
    auto *paste = new PasteUnderWay(ClipboardSnapshot::take(), std::move(done));
    PasteReader::watch(target);
    clipboard->setMimeData(paste->makeData(text), QClipboard::Clipboard);
    const bool atPlace = place == PastePlace::OverSelection || CopyChord::injectSelectionEnd();
    if (atPlace && CopyChord::injectPaste())
        paste->waitForPaste();
    else
        paste->finish(PasteOutcome::NoChord);
}

// A late copy of the last capture must not land over it.
void copyText(const QString &text)
{
    LateCopyWatch::stop();
    MarkedRestore::finish();
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

} // namespace QuillvaneUtils

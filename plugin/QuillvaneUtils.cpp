// SPDX-License-Identifier: MIT
#include "plugin/QuillvaneUtils.h"

#include "plugin/ClipboardSnapshot.h"
#include "plugin/CopyChord.h"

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

// Qt hears of another application's copy only from the event loop: X events on X11, the
// clipboard-update message on Windows. A blocked thread would read back what this process put
// there itself last, and on Windows would keep the copying application waiting for this process,
// the clipboard's owner since the last capture, to let go. So events keep flowing, user input
// excepted, until the clipboard changes or the time is up. Returns whether it changed.
bool waitForCopy(QClipboard *clipboard)
{
    bool changed = false;
    QEventLoop loop;
    QObject::connect(clipboard, &QClipboard::dataChanged, &loop, [&] {
        changed = true;
        loop.quit();
    });
    QTimer::singleShot(QuillvaneUtils::kCopyWaitMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return changed;
}

// A change the system reported before the chord is handled now, so that only the chord's copy can
// end the wait that follows. User input stays held back, as during the wait.
void catchUpWithClipboardNotices()
{
    CopyChord::catchUpWithNotices();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Watches the clipboard for the rest of kLateCopyMs after a capture: the first change another
// application makes is the chord's copy, late or made again, and the saved content goes back
// over it. A change this process makes (a paste, a copy from a window, a clear) ends the watch,
// as does the next capture or paste. Child of the clipboard, so it never outlives the application.
class LateCopyWatch final : public QObject
{
public:
    static void start(ClipboardSnapshot saved, int remainingMs)
    {
        stop();
        if (remainingMs > 0)
            s_current = new LateCopyWatch(std::move(saved), remainingMs);
    }

    static void stop()
    {
        if (s_current)
            s_current->end();
    }

    static QObject *current() { return s_current; }

private:
    LateCopyWatch(ClipboardSnapshot saved, int remainingMs)
        : QObject(QGuiApplication::clipboard())
        , m_saved(std::move(saved))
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
        const QMimeData *now = clipboard->mimeData(QClipboard::Clipboard);
        if (!now || now->formats().isEmpty())
            return;
        qDebug() << "QuillvaneUtils => a copy after the capture: the clipboard's content goes back";
        m_saved.restore();
    }

    void end()
    {
        disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
        deleteLater();
        s_current = nullptr;
    }

    ClipboardSnapshot m_saved;
    static QPointer<LateCopyWatch> s_current;
};

QPointer<LateCopyWatch> LateCopyWatch::s_current;

// No copy is coming: the clipboard as it is, left alone.
SelectedText clipboardAsItIs(QClipboard *clipboard)
{
    const SelectedText result{clipboard->text(QClipboard::Clipboard), SelectedText::Origin::Clipboard};
    qDebug() << "QuillvaneUtils => no copy chord, result:" << result.text;
    return result;
}

// The text of a paste, noting each time an application takes it.
class PasteMimeData final : public QMimeData
{
public:
    explicit PasteMimeData(std::function<void()> taken)
        : m_taken(std::move(taken))
    {
    }

protected:
    QVariant retrieveData(const QString &format, QMetaType type) const override
    {
        m_taken();
        return QMimeData::retrieveData(format, type);
    }

private:
    std::function<void()> m_taken;
};

// One paste under way: the clipboard holds the text until the application that pastes has
// taken it. Applications ask for the data when the paste chord reaches them, not before, and
// nothing says when they are done: the clipboard goes back once no one has asked for a while.
class PasteUnderWay final : public QObject
{
public:
    PasteUnderWay(ClipboardSnapshot saved, std::function<void(bool)> done)
        : m_saved(std::move(saved))
        , m_done(std::move(done))
    {
        m_settle.setSingleShot(true);
        m_limit.setSingleShot(true);
        connect(&m_settle, &QTimer::timeout, this, [this] { finish(true); });
        connect(&m_limit, &QTimer::timeout, this, [this] { finish(true); });
    }

    QMimeData *makeData(const QString &text)
    {
        auto *data = new PasteMimeData([this] { m_settle.start(QuillvaneUtils::kPasteSettleMs); });
        data->setText(text);
        m_data = data;
        return data;
    }

    void waitForPaste() { m_limit.start(QuillvaneUtils::kPasteLimitMs); }

    // What another application copied meanwhile stays: only the paste's own text goes.
    void finish(bool pasted)
    {
        m_settle.stop();
        m_limit.stop();
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (m_data && clipboard->mimeData(QClipboard::Clipboard) == m_data)
            m_saved.restore();
        qDebug() << "QuillvaneUtils::pasteText chord injected:" << pasted;
        deleteLater();
        m_done(pasted);
    }

private:
    ClipboardSnapshot m_saved;
    std::function<void(bool)> m_done;
    // Qt deletes it when the clipboard changes hands.
    QPointer<QMimeData> m_data;
    QTimer m_settle;
    QTimer m_limit;
};

} // namespace

namespace QuillvaneUtils {

SelectedText copySelectedText()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!CopyChord::isAvailable())
        return clipboardAsItIs(clipboard);

    LateCopyWatch::stop();
    catchUpWithClipboardNotices();
    // Taken before the chord: once the application has copied, what the clipboard held is gone.
    ClipboardSnapshot saved = ClipboardSnapshot::take();
    if (!CopyChord::inject())
        return clipboardAsItIs(clipboard);
    QElapsedTimer sinceChord;
    sinceChord.start();
    if (!waitForCopy(clipboard)) {
        qDebug() << Q_FUNC_INFO << "nothing copied";
        LateCopyWatch::start(std::move(saved), kLateCopyMs - int(sinceChord.elapsed()));
        return {QString(), SelectedText::Origin::NothingCopied};
    }
    const SelectedText result{clipboard->text(QClipboard::Clipboard), SelectedText::Origin::Copied};
    saved.restore();
    // Kept again, as this process now holds it: taking it shares the data, copying nothing.
    LateCopyWatch::start(ClipboardSnapshot::take(), kLateCopyMs - int(sinceChord.elapsed()));
    qDebug() << Q_FUNC_INFO << "result:" << result.text;
    return result;
}

// The watch deletes itself when it ends.
void afterLateCopies(QObject *context, std::function<void()> then)
{
    if (QObject *watch = LateCopyWatch::current())
        QObject::connect(watch, &QObject::destroyed, context, [then = std::move(then)] { then(); });
    else
        then();
}

void pasteText(const QString &text, std::function<void(bool pasted)> done)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    LateCopyWatch::stop();
    auto *paste = new PasteUnderWay(ClipboardSnapshot::take(), std::move(done));
    clipboard->setMimeData(paste->makeData(text), QClipboard::Clipboard);
    if (CopyChord::injectPaste())
        paste->waitForPaste();
    else
        paste->finish(false);
}

} // namespace QuillvaneUtils

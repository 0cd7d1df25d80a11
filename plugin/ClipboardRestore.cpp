// SPDX-License-Identifier: MIT
#include "plugin/ClipboardRestore.h"

#include "plugin/ClipboardOwner.h"
#include "plugin/MarkedRestore.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <utility>

namespace {

// One watch for a late copy; it deletes itself when it ends.
class LateCopyWatch final : public QObject
{
public:
    LateCopyWatch(ClipboardSnapshot saved, std::uint64_t focused, int remainingMs, ClipboardRestore *restore)
        : QObject(restore)
        , m_saved(std::move(saved))
        , m_focused(focused)
        , m_restore(restore)
    {
        // Queued, as the copy wait's: content put back while Qt tells of a change would be dropped.
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &LateCopyWatch::changed,
            Qt::QueuedConnection);
        QTimer::singleShot(remainingMs, this, &LateCopyWatch::end);
    }

    void end()
    {
        m_ended = true;
        disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
        deleteLater();
    }

    bool isOver() const { return m_ended; }

private:
    void changed()
    {
        if (m_ended)
            return;
        QClipboard *clipboard = QGuiApplication::clipboard();
        end();
        if (clipboard->ownsClipboard())
            return;
        if (ClipboardOwner::against(m_focused) != ClipboardOwner::Verdict::FocusedApplication) {
            qDebug() << "ClipboardRestore => another application changed the clipboard after the capture: it stays";
            return;
        }
        const QMimeData *now = clipboard->mimeData(QClipboard::Clipboard);
        if (!now || now->formats().isEmpty())
            return;
        qDebug() << "ClipboardRestore => a copy after the capture: the clipboard's content goes back";
        m_restore->putBack(std::move(m_saved));
    }

    ClipboardSnapshot m_saved;
    std::uint64_t m_focused;
    ClipboardRestore *m_restore;
    bool m_ended = false;
};

} // namespace

ClipboardRestore::ClipboardRestore(QObject *parent)
    : QObject(parent)
{
}

ClipboardRestore::~ClipboardRestore()
{
    settle();
}

void ClipboardRestore::putBack(ClipboardSnapshot saved)
{
    if (auto *marked = static_cast<MarkedRestore *>(m_marked.data()))
        marked->complete();
    m_marked = nullptr;
    if (!saved.isMarkedSecret()) {
        saved.restore();
        return;
    }
    m_marked = new MarkedRestore(std::move(saved), this);
}

bool ClipboardRestore::isMarkedUnderWay() const
{
    const auto *marked = static_cast<const MarkedRestore *>(m_marked.data());
    return marked && !marked->isDone();
}

void ClipboardRestore::watchLateCopy(ClipboardSnapshot saved, std::uint64_t focused, int remainingMs)
{
    if (auto *watch = static_cast<LateCopyWatch *>(m_watch.data()))
        watch->end();
    m_watch = nullptr;
    if (remainingMs > 0)
        m_watch = new LateCopyWatch(std::move(saved), focused, remainingMs, this);
}

void ClipboardRestore::settle()
{
    if (auto *watch = static_cast<LateCopyWatch *>(m_watch.data()))
        watch->end();
    m_watch = nullptr;
    if (auto *marked = static_cast<MarkedRestore *>(m_marked.data()))
        marked->complete();
    m_marked = nullptr;
}

// Each deletes itself when it ends.
void ClipboardRestore::afterLateCopies(QObject *context, std::function<void()> then) const
{
    const auto *watch = static_cast<const LateCopyWatch *>(m_watch.data());
    QObject *waitFor = nullptr;
    if (watch && !watch->isOver())
        waitFor = m_watch.data();
    else if (isMarkedUnderWay())
        waitFor = m_marked.data();
    if (waitFor)
        QObject::connect(waitFor, &QObject::destroyed, context, [then = std::move(then)] { then(); });
    else
        then();
}

// SPDX-License-Identifier: MIT
#include "plugin/QuillvaneUtils.h"

#include "plugin/ClipboardSnapshot.h"
#include "plugin/CopyChord.h"

#include <QClipboard>
#include <QDebug>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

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

// No copy is coming: the clipboard as it is, left alone.
SelectedText clipboardAsItIs(QClipboard *clipboard)
{
    const SelectedText result{clipboard->text(QClipboard::Clipboard), SelectedText::Origin::Clipboard};
    qDebug() << "QuillvaneUtils => no copy chord, result:" << result.text;
    return result;
}

} // namespace

namespace QuillvaneUtils {

SelectedText copySelectedText()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!CopyChord::isAvailable())
        return clipboardAsItIs(clipboard);

    // Taken before the chord: once the application has copied, what the clipboard held is gone.
    ClipboardSnapshot saved = ClipboardSnapshot::take();
    if (!CopyChord::inject())
        return clipboardAsItIs(clipboard);
    if (!waitForCopy(clipboard)) {
        qDebug() << Q_FUNC_INFO << "nothing copied";
        return {QString(), SelectedText::Origin::NothingCopied};
    }
    const SelectedText result{clipboard->text(QClipboard::Clipboard), SelectedText::Origin::Copied};
    saved.restore();
    qDebug() << Q_FUNC_INFO << "result:" << result.text;
    return result;
}

} // namespace QuillvaneUtils

// SPDX-License-Identifier: MIT
#include "plugin/QuillvaneUtils.h"

#include "plugin/CopyChord.h"

#include <QClipboard>
#include <QDebug>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <memory>

namespace {

// QClipboard owns what it holds and drops it as soon as another application copies, so the
// saved state has to be a copy of its own, format by format.
std::unique_ptr<QMimeData> copyOf(const QMimeData *source)
{
    auto copy = std::make_unique<QMimeData>();
    if (!source)
        return copy;
    for (const QString &format : source->formats()) {
        // X also lists selection-protocol targets (TARGETS, MULTIPLE, TIMESTAMP); they carry no content.
        if (format.contains(QLatin1Char('/')))
            copy->setData(format, source->data(format));
    }
    // An image or colour put there by this process is held as an object, not as bytes.
    if (source->hasImage())
        copy->setImageData(source->imageData());
    if (source->hasColor())
        copy->setColorData(source->colorData());
    return copy;
}

// Qt hears of another application's copy only from the event loop: X events on X11, the
// clipboard-update message on Windows. A blocked thread would read back what this process put
// there itself last, and on Windows would keep the copying application waiting for this process,
// the clipboard's owner since the last capture, to let go. So events keep flowing, user input
// excepted, until the clipboard changes or the time is up.
void waitForCopy(QClipboard *clipboard)
{
    QEventLoop loop;
    QObject::connect(clipboard, &QClipboard::dataChanged, &loop, &QEventLoop::quit);
    QTimer::singleShot(QuillvaneUtils::kCopyWaitMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void restore(QClipboard *clipboard, std::unique_ptr<QMimeData> saved)
{
    if (saved->formats().isEmpty())
        clipboard->clear(QClipboard::Clipboard);
    else
        clipboard->setMimeData(saved.release(), QClipboard::Clipboard);
}

} // namespace

namespace QuillvaneUtils {

QString copySelectedText()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    std::unique_ptr<QMimeData> saved = copyOf(clipboard->mimeData(QClipboard::Clipboard));

    const bool injected = CopyChord::inject();
    // Where no chord could be sent, no copy is coming.
    if (injected)
        waitForCopy(clipboard);
    const QString result = clipboard->text(QClipboard::Clipboard);

    restore(clipboard, std::move(saved));
    qDebug() << Q_FUNC_INFO << "chord injected:" << injected << "result:" << result;
    return result;
}

} // namespace QuillvaneUtils

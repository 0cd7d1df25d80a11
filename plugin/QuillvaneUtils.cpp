// SPDX-License-Identifier: MIT
#include "plugin/QuillvaneUtils.h"

#include "plugin/CopyChord.h"

#include <QClipboard>
#include <QDebug>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>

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
    PasteUnderWay(std::unique_ptr<QMimeData> saved, std::function<void(bool)> done)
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
            restore(clipboard, std::move(m_saved));
        qDebug() << "QuillvaneUtils::pasteText chord injected:" << pasted;
        deleteLater();
        m_done(pasted);
    }

private:
    std::unique_ptr<QMimeData> m_saved;
    std::function<void(bool)> m_done;
    // Qt deletes it when the clipboard changes hands.
    QPointer<QMimeData> m_data;
    QTimer m_settle;
    QTimer m_limit;
};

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

void pasteText(const QString &text, std::function<void(bool pasted)> done)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    auto *paste = new PasteUnderWay(copyOf(clipboard->mimeData(QClipboard::Clipboard)), std::move(done));
    clipboard->setMimeData(paste->makeData(text), QClipboard::Clipboard);
    if (CopyChord::injectPaste())
        paste->waitForPaste();
    else
        paste->finish(false);
}

} // namespace QuillvaneUtils

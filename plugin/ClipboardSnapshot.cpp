// SPDX-License-Identifier: MIT
#include "plugin/ClipboardSnapshot.h"
#include "plugin/ClipboardImages.h"

#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>

namespace {

// Qt lists this format for any clipboard holding an image, and makes its content by decoding
// the image: for another application's screenshot that is tens of megabytes more, and the
// image's own bytes are kept anyway.
const QLatin1String kQtImageFormat("application/x-qt-image");

// X lists the selection protocol's own targets among the formats (ICCCM, and SAVE_TARGETS of the
// clipboard managers' protocol). They say something about the owner or make it act (DELETE, the
// INSERT_ ones), never what the clipboard holds. Every other target is content, whatever its name:
// a password manager's x-kde-passwordManagerHint ("secret"), which tells clipboard managers to
// keep the password out of their history, has no "/" in it.
bool carriesContent(const QString &format)
{
    static const QStringList protocolTargets{QStringLiteral("TARGETS"), QStringLiteral("MULTIPLE"),
        QStringLiteral("TIMESTAMP"), QStringLiteral("SAVE_TARGETS"), QStringLiteral("DELETE"),
        QStringLiteral("INSERT_SELECTION"), QStringLiteral("INSERT_PROPERTY"), QStringLiteral("LENGTH"),
        QStringLiteral("LIST_LENGTH"), QStringLiteral("CHARACTER_POSITION"), QStringLiteral("LINE_NUMBER"),
        QStringLiteral("COLUMN_NUMBER"), QStringLiteral("CLIENT_WINDOW"), QStringLiteral("HOST_NAME"),
        QStringLiteral("USER"), QStringLiteral("PROCESS"), QStringLiteral("TASK"), QStringLiteral("CLASS"),
        QStringLiteral("NAME"), QStringLiteral("OWNER_OS"), QStringLiteral("MODULE"), QStringLiteral("PROCEDURE")};
    return !format.isEmpty() && !protocolTargets.contains(format);
}

// Each format is asked for once: for another application's clipboard every request is a
// transfer from that application.
std::unique_ptr<QMimeData> bytesOf(const QMimeData &source)
{
    auto copy = std::make_unique<QMimeData>();
    for (const QString &format : source.formats()) {
        if (carriesContent(format) && format != kQtImageFormat)
            copy->setData(format, source.data(format));
    }
    return copy;
}

// Another application's image where the system hands it to Qt only decoded: the image itself,
// and none of the image/* bytes Qt would encode from it, one whole encoding per format.
std::unique_ptr<QMimeData> decodedCopyOf(const QMimeData &source)
{
    auto copy = std::make_unique<QMimeData>();
    for (const QString &format : source.formats()) {
        if (carriesContent(format) && format != kQtImageFormat && !format.startsWith(QLatin1String("image/")))
            copy->setData(format, source.data(format));
    }
    copy->setImageData(source.imageData());
    return copy;
}

// This process's own content: an image or colour put there as an object is held as one, and
// taking it costs nothing (the object is shared, not copied).
std::unique_ptr<QMimeData> ownCopyOf(const QMimeData &source)
{
    auto copy = bytesOf(source);
    if (source.hasImage())
        copy->setImageData(source.imageData());
    if (source.hasColor())
        copy->setColorData(source.colorData());
    return copy;
}

} // namespace

ClipboardSnapshot::ClipboardSnapshot() = default;
ClipboardSnapshot::~ClipboardSnapshot() = default;
ClipboardSnapshot::ClipboardSnapshot(ClipboardSnapshot &&other) noexcept = default;
ClipboardSnapshot &ClipboardSnapshot::operator=(ClipboardSnapshot &&other) noexcept = default;

// QClipboard owns what it holds and drops it as soon as another application copies, so the
// snapshot has to be a copy of its own, format by format.
ClipboardSnapshot ClipboardSnapshot::take()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *source = clipboard->mimeData(QClipboard::Clipboard);
    ClipboardSnapshot snapshot;
    if (!source)
        snapshot.m_data = std::make_unique<QMimeData>();
    else if (clipboard->ownsClipboard())
        snapshot.m_data = ownCopyOf(*source);
    else if (ClipboardImages::onlyDecoded() && source->formats().contains(kQtImageFormat))
        snapshot.m_data = decodedCopyOf(*source);
    else
        snapshot.m_data = bytesOf(*source);
    return snapshot;
}

bool ClipboardSnapshot::isEmpty() const
{
    return !m_data || m_data->formats().isEmpty();
}

QString ClipboardSnapshot::text() const
{
    return m_data ? m_data->text() : QString();
}

namespace {

// Qt names a Windows clipboard format it has no MIME type for after its registered name.
bool isMark(const QString &format)
{
    return format == QLatin1String("x-kde-passwordManagerHint")
        || format.contains(QLatin1String("ExcludeClipboardContentFromMonitorProcessing"))
        || format.contains(QLatin1String("Clipboard Viewer Ignore"))
        || format.contains(QLatin1String("CanIncludeInClipboardHistory"))
        || format.contains(QLatin1String("CanUploadToCloudClipboard"));
}

} // namespace

bool ClipboardSnapshot::isMarkedSecret() const
{
    if (!m_data)
        return false;
    const QStringList formats = m_data->formats();
    if (formats.contains(QLatin1String("x-kde-passwordManagerHint")))
        return m_data->data(QStringLiteral("x-kde-passwordManagerHint")) == "secret";
    for (const QString &format : formats) {
        if (format.contains(QLatin1String("ExcludeClipboardContentFromMonitorProcessing"))
            || format.contains(QLatin1String("Clipboard Viewer Ignore")))
            return true;
    }
    return false;
}

std::unique_ptr<QMimeData> ClipboardSnapshot::marks() const
{
    auto marks = std::make_unique<QMimeData>();
    if (!m_data)
        return marks;
    for (const QString &format : m_data->formats()) {
        if (isMark(format))
            marks->setData(format, m_data->data(format));
    }
    return marks;
}

void ClipboardSnapshot::restore()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (isEmpty())
        clipboard->clear(QClipboard::Clipboard);
    else
        clipboard->setMimeData(m_data.release(), QClipboard::Clipboard);
    m_data.reset();
}

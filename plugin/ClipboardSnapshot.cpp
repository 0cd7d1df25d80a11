// SPDX-License-Identifier: MIT
#include "plugin/ClipboardSnapshot.h"
#include "plugin/ClipboardImages.h"

#include <QClipboard>
#include <QColor>
#include <QDebug>
#include <QGuiApplication>
#include <QImage>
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

// What a snapshot of another application's clipboard may hold: kBudgetBytes in all, and besides
// its largest format no more than kBesideLargestBytes. A clipboard in many big formats thus costs
// about its largest one (the picture or the document itself), and the few small ones that usually
// come with it (its text, a password manager's hint) still fit.
constexpr qsizetype kBudgetBytes = 64 * 1024 * 1024;
constexpr qsizetype kBesideLargestBytes = 8 * 1024 * 1024;
// Learning a format's size takes fetching it all: past this many bytes fetched, the formats left
// are left out unfetched, so a clipboard of many big formats of their own costs a bounded time.
constexpr qsizetype kFetchedBytes = 2 * kBudgetBytes;
// A log line names this many dropped formats at most, each cut to kNameChars: the names come from
// another application.
constexpr int kNamesLogged = 16;
constexpr int kNameChars = 80;

const QLatin1String kPasswordHint("x-kde-passwordManagerHint");
const QLatin1String kPreferredImage("image/png");

// GTK offers a picture in every encoding gdk-pixbuf writes, each made from the same pixels on
// request, the icon encoder under application/ico and text/ico as well.
bool isImageEncoding(const QString &format)
{
    return format.startsWith(QLatin1String("image/")) || format == QLatin1String("application/ico")
        || format == QLatin1String("text/ico");
}

class Budget
{
public:
    bool admits(qsizetype bytes) const
    {
        const qsizetype total = m_total + bytes;
        return total <= kBudgetBytes && total - qMax(m_largest, bytes) <= kBesideLargestBytes;
    }
    void add(qsizetype bytes)
    {
        m_total += bytes;
        m_largest = qMax(m_largest, bytes);
    }

private:
    qsizetype m_total = 0;
    qsizetype m_largest = 0;
};

// The formats worth fetching, most needed first: the password manager's hint, the text, one
// encoding of a picture (PNG where offered), then the rest as offered. Other encodings of the
// picture go to otherEncodings unfetched.
QStringList fetchOrder(const QStringList &formats, bool imagesDecoded, QStringList &otherEncodings)
{
    QStringList hint, text, image, rest;
    QStringList images;
    for (const QString &format : formats) {
        if (!carriesContent(format) || format == kQtImageFormat)
            continue;
        if (isImageEncoding(format))
            images << format;
        else if (format == kPasswordHint)
            hint << format;
        else if (format.startsWith(QLatin1String("text/")))
            text << format;
        else
            rest << format;
    }
    // A picture Qt holds decoded is kept as that: every image/* of it is an encoding Qt makes.
    if (!imagesDecoded && !images.isEmpty())
        image << (images.contains(kPreferredImage) ? QString(kPreferredImage) : images.first());
    for (const QString &format : std::as_const(images)) {
        if (!image.contains(format))
            otherEncodings << format;
    }
    return hint + text + image + rest;
}

QStringList loggable(const QStringList &formats)
{
    QStringList names;
    for (const QString &format : formats.mid(0, kNamesLogged))
        names << format.left(kNameChars);
    if (formats.size() > kNamesLogged)
        names << QStringLiteral("and %1 more").arg(formats.size() - kNamesLogged);
    return names;
}

// Names what is left out, never what it holds.
void logLeftOut(const QStringList &otherEncodings, const QStringList &overBudget)
{
    if (!otherEncodings.isEmpty())
        qInfo() << "Clipboard snapshot: other encodings of the same picture left out:" << loggable(otherEncodings);
    if (!overBudget.isEmpty())
        qInfo() << "Clipboard snapshot: formats beyond its budget left out:" << loggable(overBudget);
}

// Each format is asked for once: for another application's clipboard every request is a
// transfer from that application. Where the system hands Qt an image only decoded and in no
// format of its own (a bitmap on Windows), the image itself is kept instead of the image/* bytes
// Qt would encode from it, one whole encoding per format.
std::unique_ptr<QMimeData> bytesOf(const QMimeData &source, bool imagesDecoded)
{
    auto copy = std::make_unique<QMimeData>();
    Budget budget;
    QStringList otherEncodings;
    QStringList overBudget;
    qsizetype fetched = 0;
    for (const QString &format : fetchOrder(source.formats(), imagesDecoded, otherEncodings)) {
        if (fetched > kFetchedBytes) {
            overBudget << format;
            continue;
        }
        const QByteArray bytes = source.data(format);
        fetched += bytes.size();
        if (!budget.admits(bytes.size())) {
            overBudget << format;
            continue;
        }
        budget.add(bytes.size());
        copy->setData(format, bytes);
    }
    if (imagesDecoded) {
        const QImage image = qvariant_cast<QImage>(source.imageData());
        if (budget.admits(image.sizeInBytes()))
            copy->setImageData(image);
        else
            overBudget << kQtImageFormat;
    }
    logLeftOut(otherEncodings, overBudget);
    return copy;
}

// This process's own content: an image or colour put there as an object is held as one, and
// taking it costs nothing (the object is shared, not copied).
std::unique_ptr<QMimeData> ownCopyOf(const QMimeData &source)
{
    auto copy = std::make_unique<QMimeData>();
    for (const QString &format : source.formats()) {
        if (carriesContent(format) && format != kQtImageFormat)
            copy->setData(format, source.data(format));
    }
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
    else
        snapshot.m_data
            = bytesOf(*source, ClipboardImages::onlyDecoded() && source->formats().contains(kQtImageFormat));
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

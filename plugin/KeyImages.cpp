// SPDX-License-Identifier: MIT
#include "plugin/KeyImages.h"

#include <QBuffer>
#include <QColor>
#include <QJsonArray>
#include <QPainter>
#include <QPointF>
#include <QtMath>

namespace {

constexpr int kSmallKey = 72;
constexpr int kLargeKey = 144;
// Device types (the host's -info "devices") whose keys are no larger than 80 pixels: the
// original Stream Deck and the Mini; the Pedal has no display at all.
constexpr int kStreamDeck = 0;
constexpr int kStreamDeckMini = 1;
constexpr int kStreamDeckPedal = 5;

const QLatin1String kPromptAction("io.quillvane.plugin.prompt");

// The artwork's background and its sparkle.
const QColor kVeil(0x19, 0x23, 0x2D, 110);
const QColor kDisc(0x19, 0x23, 0x2D, 190);
const QColor kDot(0xFF, 0xD7, 0x00);

} // namespace

namespace KeyImages {

// The small size only where the host says every key is small: hosts that say less (OpenDeck
// sends a ratio of 0, and may list no devices while it is still looking for them) get the large
// one, which the Stream Deck application scales down cleanly.
int sizeForHost(const QJsonObject &info)
{
    if (info.value(QLatin1String("devicePixelRatio")).toDouble() != 1)
        return kLargeKey;
    bool smallKeys = false;
    for (const QJsonValue &device : info.value(QLatin1String("devices")).toArray()) {
        const int type = device.toObject().value(QLatin1String("type")).toInt(-1);
        if (type != kStreamDeck && type != kStreamDeckMini && type != kStreamDeckPedal)
            return kLargeKey;
        smallKeys = smallKeys || type != kStreamDeckPedal;
    }
    return smallKeys ? kSmallKey : kLargeKey;
}

QImage artwork(const QString &action, int size)
{
    if (size != kSmallKey && size != kLargeKey)
        return {};
    const QString name = action == kPromptAction ? QStringLiteral("prompt") : QStringLiteral("freePrompt");
    QImage image(QStringLiteral(":/keys/%1%2.png").arg(name, size == kLargeKey ? QStringLiteral("@2x") : QString()));
    // Qt reads an "@2x" file as a picture of half its pixels at double density; the host wants
    // the pixels, and the drawing counts in them.
    image.setDevicePixelRatio(1);
    return image;
}

// The artwork stays recognisable under a veil, so the user sees which key is working; a ring of
// dots turns on a dark disc over it, the brightest leading and the others fading behind it.
QImage busyFrame(const QImage &artwork, int frame)
{
    QImage image = artwork.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const qreal size = image.width();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only where the artwork is: its rounded corners stay transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(image.rect(), kVeil);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(Qt::NoPen);

    const QPointF centre(size / 2, size / 2);
    painter.setBrush(kDisc);
    painter.drawEllipse(centre, size * 0.36, size * 0.36);
    const qreal ringRadius = size * 0.24;
    for (int dot = 0; dot < kBusyFrameCount; ++dot) {
        const int behind = (frame - dot + kBusyFrameCount) % kBusyFrameCount;
        QColor colour = kDot;
        colour.setAlphaF(1.0 - 0.115 * behind);
        painter.setBrush(colour);
        const qreal angle = 2 * M_PI * dot / kBusyFrameCount - M_PI / 2;
        const qreal dotRadius = size * (0.065 - 0.004 * behind);
        painter.drawEllipse(centre + QPointF(qCos(angle), qSin(angle)) * ringRadius, dotRadius, dotRadius);
    }
    return image;
}

QStringList busyFrameUrls(const QString &action, int size)
{
    const QImage key = artwork(action, size);
    QStringList urls;
    if (key.isNull())
        return urls;
    for (int frame = 0; frame < kBusyFrameCount; ++frame)
        urls.append(pngDataUrl(busyFrame(key, frame)));
    return urls;
}

QString pngDataUrl(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

} // namespace KeyImages

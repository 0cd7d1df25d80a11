// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The pictures a key shows while its requests run, drawn from the key's own artwork.
namespace KeyImages {

// The busy animation: this many frames, one every kBusyFrameMs.
constexpr int kBusyFrameCount = 8;
constexpr int kBusyFrameMs = 100;

// The side of a key image in pixels: 72 where the host lists only devices with small keys (the
// original Stream Deck, the Mini) and a screen of ratio 1, else 144 (the manifest's "@2x"
// images). info is the host's -info object.
int sizeForHost(const QJsonObject &info);

// The action's key image of the manifest at size x size (72 or 144); a null image for another size.
QImage artwork(const QString &action, int size);

// Frame number frame of the busy animation over artwork.
QImage busyFrame(const QImage &artwork, int frame);

// Every frame of the busy animation over the action's artwork, as PNG data URLs for setImage.
QStringList busyFrameUrls(const QString &action, int size);

QString pngDataUrl(const QImage &image);

} // namespace KeyImages

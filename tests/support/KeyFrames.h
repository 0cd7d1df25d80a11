// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// What keys showed, read from the frames a host received.
namespace KeyFrames {

// The setImage, showOk and showAlert frames for context, in order, told as words: "busy" for a
// run of animation frames, "reset" for the manifest's image, "ok" and "alert". What is wrong
// with any of them goes to problems: a busy frame that is no PNG data URL of size x size pixels,
// a target other than 0, a payload where the command has none.
QStringList story(const QList<QJsonObject> &frames, const QString &context, int size, QStringList &problems);

// The pictures of the animation frames for context, decoded.
QList<QImage> busyImages(const QList<QJsonObject> &frames, const QString &context);

// How many frames for context, of any of the three commands.
int count(const QList<QJsonObject> &frames, const QString &context);

} // namespace KeyFrames

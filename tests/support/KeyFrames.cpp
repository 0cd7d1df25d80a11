// SPDX-License-Identifier: MIT
#include "KeyFrames.h"

namespace {

const QString kPngDataPrefix = QStringLiteral("data:image/png;base64,");

bool isKeyCommand(const QJsonObject &frame)
{
    const QString event = frame.value("event").toString();
    return event == "setImage" || event == "showOk" || event == "showAlert";
}

QList<QJsonObject> keyCommands(const QList<QJsonObject> &frames, const QString &context)
{
    QList<QJsonObject> found;
    for (const QJsonObject &frame : frames) {
        if (isKeyCommand(frame) && frame.value("context").toString() == context)
            found.append(frame);
    }
    return found;
}

QImage decode(const QString &image)
{
    if (!image.startsWith(kPngDataPrefix))
        return {};
    return QImage::fromData(QByteArray::fromBase64(image.mid(kPngDataPrefix.size()).toLatin1()), "PNG");
}

} // namespace

namespace KeyFrames {

QStringList story(const QList<QJsonObject> &frames, const QString &context, int size, QStringList &problems)
{
    QStringList words;
    for (const QJsonObject &frame : keyCommands(frames, context)) {
        const QString event = frame.value("event").toString();
        QString word;
        if (event == "setImage") {
            const QJsonObject payload = frame.value("payload").toObject();
            if (payload.value("target") != QJsonValue(0))
                problems.append(QStringLiteral("target is not the number 0"));
            const QString image = payload.value("image").toString();
            word = image.isEmpty() ? QStringLiteral("reset") : QStringLiteral("busy");
            const QImage picture = decode(image);
            if (!image.isEmpty() && picture.size() != QSize(size, size))
                problems.append(
                    QStringLiteral("a busy frame is no PNG of %1 pixels: %2").arg(size).arg(image.left(40)));
        } else {
            word = event == "showOk" ? QStringLiteral("ok") : QStringLiteral("alert");
            if (frame.contains("payload"))
                problems.append(event + QStringLiteral(" carries a payload"));
        }
        if (word != "busy" || words.isEmpty() || words.constLast() != "busy")
            words.append(word);
    }
    return words;
}

QList<QImage> busyImages(const QList<QJsonObject> &frames, const QString &context)
{
    QList<QImage> images;
    for (const QJsonObject &frame : keyCommands(frames, context)) {
        const QString image = frame.value("payload").toObject().value("image").toString();
        if (frame.value("event").toString() == "setImage" && !image.isEmpty())
            images.append(decode(image));
    }
    return images;
}

int count(const QList<QJsonObject> &frames, const QString &context)
{
    return int(keyCommands(frames, context).size());
}

} // namespace KeyFrames

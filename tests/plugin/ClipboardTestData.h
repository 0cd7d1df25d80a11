// SPDX-License-Identifier: MIT
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QMimeData>
#include <QRandomGenerator>
#include <QString>

// What the capture tests put on the clipboard and how they reach it.
namespace ClipboardTestData {

using Formats = QMap<QString, QByteArray>;

// A small PNG, for a clipboard format that is not text.
inline QByteArray pngImage()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Random letters, the same for the same seed: big clipboard content, valid as text in any format,
// made alike by the selection client that offers it and by the test that checks what comes back.
inline QByteArray generatedContent(qsizetype bytes, quint32 seed)
{
    QByteArray content(bytes, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &letter : content)
        letter = char('a' + generator.bounded(26));
    return content;
}

inline QClipboard *clipboard()
{
    return QGuiApplication::clipboard();
}

// Whether this process sees every one of the formats on the clipboard, each with its bytes.
inline bool seesFormats(const Formats &formats)
{
    const QMimeData *data = clipboard()->mimeData();
    for (auto it = formats.cbegin(); it != formats.cend(); ++it) {
        if (!data || data->data(it.key()) != it.value())
            return false;
    }
    return true;
}

} // namespace ClipboardTestData

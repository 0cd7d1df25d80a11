// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <memory>

class QMimeData;

// What the clipboard held at one moment, kept to be put back after the clipboard has served
// something else (the copy of a capture, a paste). Another application's content is kept as
// the bytes of the formats it offers, each fetched once and never decoded: a screenshot costs
// its own size and no more. Of a picture offered in many encodings one is kept (PNG where
// offered), and the whole stays within a budget of 64 MiB, no more than 8 MiB of it besides its
// largest format; the log names what is left out. Only where the system hands an image to Qt
// decoded and in no format of its own (a bitmap on Windows) is the image kept decoded. What this
// process put there itself is kept as it is (an image as the image object), at no cost.
class ClipboardSnapshot final
{
public:
    // Takes what the system clipboard (QClipboard::Clipboard) holds now.
    static ClipboardSnapshot take();

    ClipboardSnapshot();
    ~ClipboardSnapshot();
    ClipboardSnapshot(ClipboardSnapshot &&other) noexcept;
    ClipboardSnapshot &operator=(ClipboardSnapshot &&other) noexcept;

    bool isEmpty() const;
    // The text among what it holds; empty when none.
    QString text() const;
    // Whether a password manager marked it for clipboard managers to keep out of their history:
    // x-kde-passwordManagerHint "secret" (X11, KDE), or on Windows the formats that keep content
    // out of clipboard history and viewers.
    bool isMarkedSecret() const;
    // Those marks alone, with their bytes.
    std::unique_ptr<QMimeData> marks() const;

    // Puts it back: the clipboard holds these formats again, or nothing if it held nothing. The
    // clipboard takes the content over; the snapshot is empty afterwards.
    void restore();

private:
    std::unique_ptr<QMimeData> m_data;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// What a capture of the selected text found, and how.
struct SelectedText
{
    enum class Origin {
        // The copy chord was sent and the application copied: text is what it copied, which
        // may be empty (an empty selection copied, or no text among what it copied).
        Copied,
        // The copy chord was sent and the clipboard did not change: nothing was selected, or the
        // application ignores Ctrl+C. text is empty; what the clipboard held was not read.
        NothingCopied,
        // No chord can be sent from here (no key injection on this platform): text is what the
        // clipboard already held.
        Clipboard,
    };

    QString text;
    Origin origin = Origin::Clipboard;

    bool nothingSelected() const { return origin == Origin::NothingCopied; }
};

// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// What a capture of the selected text found, and how.
struct SelectedText
{
    enum class Origin {
        // Read from the application in front: what the copy chord made it copy, which may be
        // empty (an empty selection copied, or no text among what it copied: files, an image),
        // or on X11 the text it put on the PRIMARY selection, read with no chord.
        Copied,
        // The copy chord was sent and the clipboard did not change: nothing was selected, or the
        // application ignores Ctrl+C; or a terminal in front had nothing selected and got no
        // chord. text is empty.
        NothingCopied,
        // No chord can be sent from here (no key injection on this platform): text is what the
        // clipboard already held.
        Clipboard,
        // A window of this program had the keyboard focus: text is what is selected in it, read
        // from the window itself, with no chord and no clipboard.
        OwnWindow,
    };

    QString text;
    Origin origin = Origin::Clipboard;
    // The clipboard's text as it was before the capture (a prompt's {clipboard}): for a copy, what
    // the clipboard held before the chord; where no chord can be sent, text itself.
    QString clipboard;

    // A copy or a window of ours that yields no text has nothing to send, as has a copy that
    // changed nothing; what the clipboard holds where no chord can be sent is another matter.
    bool nothingSelected() const
    {
        return origin == Origin::NothingCopied || (origin != Origin::Clipboard && text.isEmpty());
    }
};

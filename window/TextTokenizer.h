// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// Cuts text into the pieces a change is shown in: whole words where words are set apart by spaces,
// single characters of Chinese, Japanese, Thai and the other scripts written without them, and
// every punctuation mark, symbol, run of blanks and line end on its own; a word or a run of blanks
// longer than 32 characters in pieces of about that length. No user-perceived character is ever
// cut (an emoji sequence, a letter with its accents). The pieces join up to the text again.
class TextTokenizer final
{
public:
    static QStringList tokens(const QString &text);
};

// SPDX-License-Identifier: MIT
#pragma once

// How the window shows an answer: as received, rendered from its Markdown, or as the changes it
// makes to the text the key captured.
enum class AnswerView {
    Plain,
    Formatted,
    Changes,
};

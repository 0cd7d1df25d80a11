// SPDX-License-Identifier: MIT
#pragma once

// The times and outcomes the clipboard's turns (ClipboardTurns) share.
namespace QuillvaneUtils {

// The longest a capture waits for the foreground application's copy. An idle application copies
// within a few milliseconds, a busy one (or one on a busy machine) may take well over 100.
constexpr int kCopyWaitMs = 300;

// How long after the chord a change the focused application makes to the clipboard still counts
// as the chord's copy: one that came too late for the capture, or one made again. What the
// clipboard held before goes back over it; another application's change stays.
constexpr int kLateCopyMs = 1000;

// How long a paste keeps the answer on the clipboard after the target application last took it,
// and how long it waits at the longest for that application to take it at all (a busy editor or
// a remote-desktop window handles the chord late).
constexpr int kPasteSettleMs = 250;
constexpr int kPasteLimitMs = 5000;

// How a paste ended.
enum class PasteOutcome {
    Pasted, // the target application took the text
    NotTaken, // it did not within kPasteLimitMs, or another application copied first
    NoChord, // this session cannot send keys: no chord went out
};

// Where a paste puts its text: in place of the selection, or after it (the selection is collapsed
// to its end first, and stays).
enum class PastePlace {
    OverSelection,
    AfterSelection,
};

} // namespace QuillvaneUtils

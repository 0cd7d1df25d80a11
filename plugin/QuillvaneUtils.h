// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace QuillvaneUtils {

// The longest a capture waits for the foreground application's copy.
constexpr int kCopyWaitMs = 100;

// Makes the foreground application copy its selection (Ctrl+C), returns the copied text
// and puts back whatever the clipboard held before. It waits for the copy with an event loop
// of its own (up to 100 ms), so it is never called from inside a host event's handler:
// CaptureQueue runs it once that handler has returned.
QString copySelectedText();

} // namespace QuillvaneUtils

// SPDX-License-Identifier: MIT
#pragma once

// How another application's image reaches Qt from the system clipboard. One source file per
// system implements it; CMake picks the file.
namespace ClipboardImages {

// Whether the system offers images in formats without a MIME type, which Qt hands out only
// decoded, as application/x-qt-image, and turns into image/* bytes itself on each request. So on
// Windows a bitmap (as Print Screen leaves it) has no bytes of its own to keep. Elsewhere an image
// comes in its owner's formats, image/png among them, each with bytes of its own.
bool onlyDecoded();

} // namespace ClipboardImages

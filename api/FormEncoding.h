// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QStringView>

// The application/x-www-form-urlencoded serialisation that every form decoder (browsers,
// Python, Node, Go, web frameworks) reads back: the text's UTF-8 bytes, each byte outside
// A-Z a-z 0-9 * - . _ percent-encoded, a blank as "+". QUrlQuery does not do this: it leaves
// "+" and blanks raw, and decoders read a raw "+" as a blank.
namespace FormEncoding {

// One value (or name). Pure: the same text gives the same bytes, and a form decoder gives the
// text back. Text that is not valid UTF-16 goes out as browsers send it: a lone surrogate
// as U+FFFD.
QByteArray encode(QStringView text);

// One "name=value" field, both encoded.
QByteArray field(QStringView name, QStringView value);

} // namespace FormEncoding

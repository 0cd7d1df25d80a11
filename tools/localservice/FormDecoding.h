// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

// Reads an application/x-www-form-urlencoded body the way real form parsers do (the URL
// standard's parser, as in URLSearchParams, Python's parse_qs, Go's ParseQuery): fields split
// at "&", name and value at the first "=", "+" is a blank, each %XX decoded once, then UTF-8.
// QUrlQuery is no such parser: it keeps "+" as it is.
namespace FormDecoding {

// Every field in order; empty pieces between "&" are skipped.
QList<QPair<QString, QString>> fields(QByteArrayView body);

// The value of the first field with this name; a null QString when there is none.
QString value(QByteArrayView body, const QString &name);

// One encoded name or value: "+" becomes a blank, "%" with two hex digits becomes that byte,
// any other "%" stays; the bytes are read as UTF-8, broken sequences as U+FFFD, and a leading
// byte order mark is kept as U+FEFF.
QString decode(QByteArrayView encoded);

} // namespace FormDecoding

// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

// A property that does not hold is a finding: libFuzzer keeps the input that broke it when the
// process aborts, so the check prints what it saw and aborts.
namespace FuzzCheck {

inline QByteArray codeUnits(const QString &text)
{
    QByteArray hex;
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0') + ' ';
    return hex;
}

inline void require(bool holds, const char *property)
{
    if (holds)
        return;
    std::fprintf(stderr, "Property broken: %s\n", property);
    std::abort();
}

inline void requireEqual(const QString &actual, const QString &expected, const char *property)
{
    if (actual == expected)
        return;
    std::fprintf(stderr, "Property broken: %s\n  actual:   %s\n  expected: %s\n", property,
        codeUnits(actual).constData(), codeUnits(expected).constData());
    std::abort();
}

} // namespace FuzzCheck

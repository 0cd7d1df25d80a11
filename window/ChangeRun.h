// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>

// A stretch of text that an answer keeps, drops or adds compared with the text it was asked about.
struct ChangeRun
{
    enum class Kind {
        Same,
        Deleted,
        Inserted,
    };

    Kind kind = Kind::Same;
    QString text;

    bool operator==(const ChangeRun &other) const { return kind == other.kind && text == other.text; }
    bool operator!=(const ChangeRun &other) const { return !(*this == other); }
};

using ChangeRuns = QList<ChangeRun>;

// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QString>

// What the status line says of a request that ended without an answer.
class FailureNote final
{
    Q_DECLARE_TR_FUNCTIONS(FailureNote)

public:
    // error: what the request said (empty: its reply brought no answer); onlyThinking: the model
    // sent its thinking and nothing of an answer.
    static QString text(const QString &error, bool onlyThinking);
};

// SPDX-License-Identifier: MIT
#include "window/FailureNote.h"

// The thinking line is no answer, and nothing must suggest it is one.
QString FailureNote::text(const QString &error, bool onlyThinking)
{
    if (onlyThinking) {
        return error.isEmpty() ? tr("The model was still thinking when its reply ended: no answer came.")
                               : tr("No answer came, only thinking. %1").arg(error);
    }
    return error.isEmpty() ? tr("No response. 😔 Please try again or use a different prompt") : error;
}

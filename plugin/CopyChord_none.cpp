// SPDX-License-Identifier: MIT
#include "plugin/CopyChord.h"

#include <QThread>

namespace CopyChord {

bool inject()
{
    return false;
}

void waitForCopy(QClipboard *, int timeoutMs)
{
    QThread::msleep(static_cast<unsigned long>(timeoutMs));
}

} // namespace CopyChord

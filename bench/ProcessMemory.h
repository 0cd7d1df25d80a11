// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

// Memory of a process of this machine, from the kernel's own accounting (Linux's /proc).
namespace ProcessMemory {

// The most resident memory the process has held so far (VmHWM), in KiB; -1 where the kernel
// does not say.
qint64 peakResidentKiB(qint64 pid);

} // namespace ProcessMemory

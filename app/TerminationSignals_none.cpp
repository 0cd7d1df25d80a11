// SPDX-License-Identifier: MIT
#include "app/TerminationSignals.h"

// No termination requests to hear on this system: the host's closing the connection ends the plugin.
TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
}

TerminationSignals::~TerminationSignals() = default;

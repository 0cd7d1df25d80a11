// SPDX-License-Identifier: MIT
#pragma once

// Ends the event loop on SIGTERM and SIGINT, so a service stopped by a script or by Ctrl+C
// still removes its throwaway key. Where the system has no such signals it does nothing.
void quitOnTerminationSignals();

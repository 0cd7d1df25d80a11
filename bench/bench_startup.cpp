// SPDX-License-Identifier: MIT
// Start-up cost of the real binary: time from launch to the registration frame, and the
// peak resident memory of an idle, registered plugin.
#include "PluginProcess.h"
#include "ProcessMemory.h"
#include "TestHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>

// Each run gets a fresh host and a fresh plugin process, and the next run starts only after the
// wait for the old process to exit. Times and memory are collected in two lists and sorted
// separately at the end, so the two medians may come from different runs.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QByteArray(argv[1]).toInt() : 10;
    QList<qint64> startMs;
    QList<qint64> memoryKiB;

    for (int i = 0; i < runs; ++i) {
        TestHost host;
        if (!host.listen())
            return 1;
        PluginProcess plugin;
        QElapsedTimer timer;
        timer.start();
        plugin.start(PluginProcess::hostArguments(host.port()));
        if (!host.waitForFrames(2, 20000))
            return 1;
        startMs.append(timer.elapsed());
        // Read while the process is still up, because the system drops its memory figures once it
        // has exited.
        memoryKiB.append(ProcessMemory::peakResidentKiB(plugin.process().processId()));
        host.closeClient();
        plugin.waitForExit();
    }

    std::sort(startMs.begin(), startMs.end());
    std::sort(memoryKiB.begin(), memoryKiB.end());
    QTextStream out(stdout);
    // With 10 runs the index is 5, the upper of the two middle values.
    out << "runs: " << runs << "\n"
        << "launch to registration, median ms: " << startMs.at(runs / 2) << " (min " << startMs.first() << ", max "
        << startMs.last() << ")\n"
        << "peak resident memory, median KiB: " << memoryKiB.at(runs / 2) << "\n";
    return 0;
}

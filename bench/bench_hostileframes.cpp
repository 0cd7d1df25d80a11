// SPDX-License-Identifier: MIT
// Memory of the real binary around each hostile input from a host: resident memory before (a
// registered plugin that has served a settings page), at its peak, and after it has served the
// next valid frame. A plugin that keeps what a hostile frame made it allocate shows here. Exits
// with status 1 when any input leaves more than 5 MiB behind. Run it on an ordinary build:
// AddressSanitizer holds freed memory back on purpose.
#include "HostLink.h"
#include "HostileFrames.h"
#include "PluginProcess.h"
#include "TestHost.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <QTextStream>

namespace {

constexpr qint64 kAllowedGrowthKiB = 5 * 1024;
constexpr int kServeLimitMs = 60000;
// Freed memory goes back to the system when the allocator trims; give it the time a quiet
// plugin has between two events.
constexpr int kSettleMs = 500;

qint64 statusKiB(qint64 pid, QByteArrayView field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

bool serveSettingsPage(TestHost &host)
{
    host.send({{"event", "propertyInspectorDidAppear"}, {"action", "io.quillvane.plugin.prompt"}, {"context", "CTX"},
        {"device", "D"}});
    return !host.waitForEvent(QStringLiteral("sendToPropertyInspector"), kServeLimitMs).isEmpty();
}

struct Measure
{
    qint64 beforeKiB = -1;
    qint64 peakKiB = -1;
    qint64 afterKiB = -1;
};

bool measure(const HostileFrames::Case &hostile, Measure &result)
{
    TestHost host;
    HostLink link;
    if (!host.listen() || !link.listen(host.port()))
        return false;
    PluginProcess plugin;
    plugin.start(PluginProcess::hostArguments(link.port()));
    const qint64 pid = plugin.process().processId();
    if (host.waitForEvent(QStringLiteral("getGlobalSettings")).isEmpty() || !serveSettingsPage(host))
        return false;
    QTest::qWait(kSettleMs);
    result.beforeKiB = statusKiB(pid, "VmRSS:");

    link.injectToPlugin(hostile.bytes);
    if (!serveSettingsPage(host))
        return false;
    QTest::qWait(kSettleMs);
    result.afterKiB = statusKiB(pid, "VmRSS:");
    result.peakKiB = statusKiB(pid, "VmHWM:");
    host.closeClient();
    return plugin.waitForExit();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    bool allWithin = true;
    for (const HostileFrames::Case &hostile : HostileFrames::cases()) {
        if (hostile.endsSession)
            continue;
        Measure result;
        if (!measure(hostile, result)) {
            out << hostile.name << ": the plugin did not serve the next frame\n";
            allWithin = false;
            continue;
        }
        const qint64 growth = result.afterKiB - result.beforeKiB;
        allWithin = allWithin && growth <= kAllowedGrowthKiB;
        out << hostile.name << ": resident KiB before " << result.beforeKiB << ", peak " << result.peakKiB << ", after "
            << result.afterKiB << " (" << (growth >= 0 ? "+" : "") << growth << ")\n";
        out.flush();
    }
    out << (allWithin ? "every input left at most 5 MiB behind\n" : "some input left more than 5 MiB behind\n");
    return allWithin ? 0 : 1;
}

// SPDX-License-Identifier: MIT
// What a day of key presses leaves behind: cycles of press a prompt key -> the answer streams in
// from the local service -> close the window, in the plugin as the program wires it to its
// windows (offscreen). Prints resident memory and threads of this process after the first cycle
// and after the last, and the growth per cycle. Usage: bench_presscycles [cycles, default 200]
#include "BenchProgram.h"
#include "WiredPlugin.h"

#include "api/QuillvaneApi.h"
#include "plugin/QuillvanePlugin.h"
#include "window/QuillvaneWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <cstdio>

namespace {

const QString kToken = QStringLiteral("bench-token");
const QString kPromptAction = QStringLiteral("io.quillvane.plugin.prompt");
// Caches that fill once (fonts, style, the allocator's own thresholds) have filled by then.
constexpr int kWarmCycles = 10;

struct Sample
{
    long rssKib = 0;
    long threads = 0;
};

// From the kernel's own accounting of this process.
Sample sample()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLatin1(status.readAll());
    auto field = [&text](const char *name) {
        return QRegularExpression(QLatin1String(name) + QStringLiteral(R"(:\s+(\d+))"))
            .match(text)
            .captured(1)
            .toLong();
    };
    return {field("VmRSS"), field("Threads")};
}

QuillvaneWindow *openWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = dynamic_cast<QuillvaneWindow *>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// One press of the key, its answer streamed to the end, its window closed. False if it stalled.
bool cycle(QuillvanePlugin &plugin, int &windowsLeft)
{
    QString context = QStringLiteral("K1");
    QString action = kPromptAction;
    QJsonObject payload;
    plugin.keyUp(context, action, payload);
    QuillvaneWindow *opened = nullptr;
    if (!QTest::qWaitFor([&] { return (opened = openWindow()) != nullptr; }, 10000))
        return false;
    QPointer<QuillvaneWindow> window(opened);
    bool finished = false;
    QObject::connect(window->api(), &QuillvaneApi::streamingResponseFinished, window, [&] { finished = true; });
    if (!QTest::qWaitFor([&] { return finished; }, 10000))
        return false;
    window->close();
    if (!QTest::qWaitFor([&] { return window.isNull(); }, 200))
        ++windowsLeft;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    const auto app = BenchProgram::quietApplication(argc, argv);
    const int cycles = argc > 1 ? qMax(2, QByteArray(argv[1]).toInt()) : 200;

    QProcess service;
    if (!BenchProgram::startLocalService(service, QStringLiteral(LOCAL_SERVICE), kToken)) {
        std::fprintf(stderr, "bench_presscycles: the local service did not start\n");
        return 1;
    }

    WiredPlugin wired(kToken, QStringLiteral("K1"), kPromptAction);
    QuillvanePlugin &plugin = wired.plugin();

    int windowsLeft = 0;
    Sample first;
    Sample warm;
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= cycles; ++i) {
        if (!cycle(plugin, windowsLeft)) {
            std::fprintf(stderr, "bench_presscycles: cycle %d stalled\n", i);
            return 1;
        }
        if (i == 1)
            first = sample();
        if (i == kWarmCycles)
            warm = sample();
    }
    const Sample last = sample();

    std::printf(
        "press -> answer streamed -> close, %d cycles, %.1f ms per cycle\n", cycles, double(clock.elapsed()) / cycles);
    std::printf("after cycle 1:   RSS %ld KiB, %ld threads\n", first.rssKib, first.threads);
    std::printf("after cycle %d: RSS %ld KiB, %ld threads\n", cycles, last.rssKib, last.threads);
    std::printf("growth per cycle: %.1f KiB RSS, %.2f threads (target: at most 20 KiB, no threads)\n",
        double(last.rssKib - first.rssKib) / (cycles - 1), double(last.threads - first.threads) / (cycles - 1));
    if (cycles > kWarmCycles)
        std::printf("from cycle %d on:  %.1f KiB RSS per cycle\n", kWarmCycles,
            double(last.rssKib - warm.rssKib) / (cycles - kWarmCycles));
    std::printf("windows still alive after closing: %d\n", windowsLeft);
    const QJsonObject result{{"tool", "bench_presscycles/1"}, {"cycles", cycles},
        {"ms_per_cycle", double(clock.elapsed()) / cycles},
        {"rss_kib_per_cycle", double(last.rssKib - first.rssKib) / (cycles - 1)},
        {"rss_kib_per_cycle_warm",
            cycles > kWarmCycles ? double(last.rssKib - warm.rssKib) / (cycles - kWarmCycles) : -1.0},
        {"threads_per_cycle", double(last.threads - first.threads) / (cycles - 1)}, {"windows_left", windowsLeft}};
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());

    service.terminate();
    service.waitForFinished(5000);
    return 0;
}

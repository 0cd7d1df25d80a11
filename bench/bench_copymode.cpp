// SPDX-License-Identifier: MIT
// A key set to copy its answer, pressed again and again: keyUp -> the answer on the clipboard, in
// the plugin as the program wires it to its windows (offscreen), against the local service as a
// process of its own. Such a key opens no window; the benchmark counts the widgets alive while a
// press is under way and the resident memory each press leaves behind, and times each press.
// Prints one JSON line. Usage: bench_copymode [presses, default 100]
#include "BenchProgram.h"
#include "WiredPlugin.h"

#include "plugin/QuillvanePlugin.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

const QString kToken = QStringLiteral("bench-token");
const QString kPromptAction = QStringLiteral("io.quillvane.plugin.prompt");
// Caches that fill once (fonts, style, the allocator's own thresholds) have filled by then.
constexpr int kWarmPresses = 10;
constexpr qint64 kPressLimitMs = 10000;

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    return QRegularExpression(QStringLiteral(R"(VmRSS:\s+(\d+))"))
        .match(QString::fromLatin1(status.readAll()))
        .captured(1)
        .toLong();
}

struct Press
{
    double ms = -1;
    qsizetype widgets = 0;
};

// The prompt takes the clipboard's text, which differs each time, so the answer that replaces it
// is this press's own. Widgets are counted at every turn of the event loop while waiting.
Press press(QuillvanePlugin &plugin, int index)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QString sent = QStringLiteral("Text number %1 to summarise").arg(index);
    clipboard->setText(sent);
    QString context = QStringLiteral("K1");
    QString action = kPromptAction;
    QJsonObject payload;
    Press result;
    QElapsedTimer clock;
    clock.start();
    plugin.keyUp(context, action, payload);
    while (clock.elapsed() < kPressLimitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        result.widgets = std::max(result.widgets, QApplication::allWidgets().size());
        const QString now = clipboard->text();
        if (now != sent && now.contains(QStringLiteral("Text number %1").arg(index))) {
            result.ms = double(clock.nsecsElapsed()) / 1e6;
            return result;
        }
    }
    return result;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? -1 : n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    const auto app = BenchProgram::quietApplication(argc, argv);
    const int presses = argc > 1 ? qMax(kWarmPresses + 2, QByteArray(argv[1]).toInt()) : 100;

    QProcess service;
    if (!BenchProgram::startLocalService(service, QStringLiteral(LOCAL_SERVICE), kToken)) {
        std::fprintf(stderr, "bench_copymode: the local service did not start\n");
        return 1;
    }
    WiredPlugin wired(kToken, QStringLiteral("K1"), kPromptAction, QJsonObject{{"after_answer", "copy"}});
    const qsizetype widgetsAtRest = QApplication::allWidgets().size();

    QList<double> times;
    qsizetype widgets = 0;
    long warm = 0;
    for (int i = 1; i <= presses; ++i) {
        const Press done = press(wired.plugin(), i);
        if (done.ms < 0) {
            std::fprintf(stderr, "bench_copymode: press %d never put its answer on the clipboard\n", i);
            return 1;
        }
        // Let the key's feedback and anything the press left to delete settle before the next.
        QTest::qWait(20);
        times << done.ms;
        widgets = std::max(widgets, done.widgets - widgetsAtRest);
        if (i == kWarmPresses)
            warm = residentKiB();
    }
    const long last = residentKiB();
    const QJsonObject result{{"tool", "bench_copymode/1"}, {"presses", presses}, {"copied_ms", median(times)},
        {"widgets_during_press", double(widgets)},
        {"rss_kib_per_press_warm", double(last - warm) / (presses - kWarmPresses)}};
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    service.terminate();
    service.waitForFinished(5000);
    return 0;
}

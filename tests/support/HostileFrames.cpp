// SPDX-License-Identifier: MIT
#include "HostileFrames.h"

#include "HostLink.h"

namespace {

constexpr qsizetype kMiB = 1024 * 1024;
const QByteArray kPromptAction("io.quillvane.plugin.prompt");

QByteArray textFrame(const QByteArray &text)
{
    return HostLink::frame(0x1, text);
}

// A valid event whose one string fills the frame up to size bytes.
QByteArray eventOfSize(const QByteArray &head, const QByteArray &tail, qsizetype size)
{
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

QByteArray manyFrames(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        bytes += textFrame(R"({"event":"keyDown","action":")" + kPromptAction + R"(","context":"C)"
            + QByteArray::number(i) + R"(","device":"D","payload":{}})");
    }
    return bytes;
}

QByteArray deeplyNested(int depth)
{
    return textFrame(R"({"event":"didReceiveSettings","action":")" + kPromptAction
        + R"(","context":"C","device":"D","payload":{"settings":)" + QByteArray(depth, '[') + QByteArray(depth, ']')
        + "}}");
}

QByteArray binaryFrames()
{
    QByteArray noise(kMiB, Qt::Uninitialized);
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 2654435761u) >> 24);
    // Valid JSON of a real event too: binary frames carry no events.
    return HostLink::frame(0x2, noise) + HostLink::frame(0x2, R"({"event":"systemDidWakeUp"})")
        + HostLink::frame(0x2, noise);
}

} // namespace

namespace HostileFrames {

QList<Case> cases()
{
    return {
        {"16 MiB text frame",
            textFrame(eventOfSize(R"({"event":"sendToPlugin","action":")" + kPromptAction
                    + R"(","context":"C","device":"D","payload":{"text":")",
                R"("}})", 16 * kMiB))},
        {"10,000 frames in one burst", manyFrames(10000)},
        {"JSON nested 10,000 deep", deeplyNested(10000)},
        {"binary frames", binaryFrames()},
        {"unknown events with huge payloads",
            textFrame(eventOfSize(R"({"event":"noSuchEvent","payload":{"blob":")", R"("}})", 8 * kMiB))
                + textFrame(
                    eventOfSize(R"({"event":"noSuchEvent","device":"D","payload":{"blob":")", R"("}})", 8 * kMiB))},
        {"invalid UTF-8", textFrame("{\"event\":\"keyUp\",\"context\":\"\xC3\x28\xFF\"}"), true},
    };
}

} // namespace HostileFrames

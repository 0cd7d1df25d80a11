// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Replies of reasoning models as their servers stream them, each with the answer and the thinking
// it holds: the thinking inside <think>…</think> opening the content (Ollama, llama.cpp), in
// reasoning_content deltas (DeepSeek, vLLM, llama.cpp) or in reasoning deltas (OpenRouter, Ollama),
// a <think> the reply never closed, a whole JSON answer, and an answer that only mentions the tag.
struct ThinkingStream
{
    const char *name;
    QByteArray body;
    QString answer;
    QString thinking;
};

inline QByteArray thinkingChunk(const QByteArray &delta, const QByteArray &finishReason = "null")
{
    return R"(data: {"id":"chatcmpl-471","object":"chat.completion.chunk","model":"qwen3:4b","choices":[{"index":0,"delta":)"
        + delta + R"(,"finish_reason":)" + finishReason + "}]}\n\n";
}

inline QList<ThinkingStream> thinkingStreams()
{
    const QByteArray stop = thinkingChunk(R"({"role":"assistant","content":""})", R"("stop")");
    const QByteArray done = "data: [DONE]\n\n";
    return {
        {"think tags in the content",
            thinkingChunk(R"({"role":"assistant","content":"<think>"})")
                + thinkingChunk(R"({"role":"assistant","content":"\nThe user wants"})")
                + thinkingChunk(R"({"role":"assistant","content":" French.\n"})")
                + thinkingChunk(R"({"role":"assistant","content":"</think>"})")
                + thinkingChunk(R"({"role":"assistant","content":"\n\n"})")
                + thinkingChunk("{\"role\":\"assistant\",\"content\":\"Bonjour \xC3\xA0\"}")
                + thinkingChunk(R"({"role":"assistant","content":" tous."})") + stop + done,
            QStringLiteral("Bonjour \u00E0 tous."), QStringLiteral("\nThe user wants French.\n")},
        {"tags cut inside deltas",
            thinkingChunk(R"({"content":"  <thi"})") + thinkingChunk(R"({"content":"nk>plan</th"})")
                + thinkingChunk(R"({"content":"ink>Done <b>now</b>."})") + stop + done,
            QStringLiteral("Done <b>now</b>."), QStringLiteral("plan")},
        {"reasoning_content deltas",
            thinkingChunk(R"({"role":"assistant","content":null,"reasoning_content":""})")
                + thinkingChunk(R"({"content":null,"reasoning_content":"Short "})")
                + thinkingChunk(R"({"content":null,"reasoning_content":"request: greet."})")
                + thinkingChunk(R"({"content":"Hello","reasoning_content":null})")
                + thinkingChunk(R"({"content":" there.","reasoning_content":null})") + stop + done,
            QStringLiteral("Hello there."), QStringLiteral("Short request: greet.")},
        {"reasoning deltas",
            thinkingChunk(R"({"role":"assistant","content":"","reasoning":"Caf\u00e9 "})")
                + thinkingChunk(R"({"content":"","reasoning":"needs its accent."})")
                + thinkingChunk("{\"content\":\"Caf\xC3\xA9 \xF0\x9F\x8D\xB5\",\"reasoning\":null}") + stop + done,
            QStringLiteral("Caf\u00E9 \U0001F375"), QStringLiteral("Caf\u00E9 needs its accent.")},
        {"think never closed",
            thinkingChunk(R"({"content":"<think>"})") + thinkingChunk(R"({"content":"Let me count the"})")
                + thinkingChunk(R"({"content":" letters </thi"})") + stop + done,
            QString(), QStringLiteral("Let me count the letters </thi")},
        {"whole JSON answer with think tags",
            R"({"id":"chatcmpl-9","object":"chat.completion","choices":[{"index":0,"message":{"role":"assistant",)"
            R"("content":"<think>\nplan\n</think>\n\nDone."},"finish_reason":"stop"}]})",
            QStringLiteral("Done."), QStringLiteral("\nplan\n")},
        {"whole JSON answer with reasoning_content",
            R"({"id":"chatcmpl-9","choices":[{"index":0,"message":{"role":"assistant","content":"Yes.",)"
            R"("reasoning_content":"Check first."},"finish_reason":"stop"}]})",
            QStringLiteral("Yes."), QStringLiteral("Check first.")},
        {"the tag mentioned in the answer",
            thinkingChunk(R"({"content":"Wrap it in "})") + thinkingChunk(R"({"content":"<think>"})")
                + thinkingChunk(R"({"content":" tags."})") + stop + done,
            QStringLiteral("Wrap it in <think> tags."), QString()},
        {"an answer that opens like the tag",
            thinkingChunk(R"({"content":"<th"})") + thinkingChunk(R"({"content":">"})") + stop + done,
            QStringLiteral("<th>"), QString()},
    };
}

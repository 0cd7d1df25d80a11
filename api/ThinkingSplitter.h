// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Parts a model's thinking from its answer in the content of a chat completion. Reasoning models
// served by Ollama, llama.cpp, vLLM and others open their content with <think>…</think> before the
// answer. Only a <think> that opens the content (after white space) counts: an answer that talks
// about the tag later keeps it. Text in, text out, cut wherever the stream cuts it.
class ThinkingSplitter final
{
public:
    struct Parts
    {
        QString thinking;
        QString answer;
    };

    // What this piece of the content completes; a possible tag cut in two is held back.
    Parts feed(const QString &piece);
    // The content has ended: what was held back goes where it stood.
    Parts finish();

private:
    enum class State {
        Start, // white space so far, or the beginning of a <think>
        Thinking,
        AfterThinking, // </think> came: white space before the answer is dropped
        Answer,
    };

    Parts readStart();
    Parts readThinking();

    State m_state = State::Start;
    QString m_held;
};

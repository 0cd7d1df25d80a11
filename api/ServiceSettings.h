// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

// Where a window sends its prompts and with which credentials: the user's choice as the
// plugin holds it at the moment of sending, with a key's own model already put over the
// shared one.
struct ServiceSettings
{
    enum class Service {
        Quillvane,
        OpenAi, // any service speaking the OpenAI chat-completions API
    };

    Service service = Service::Quillvane;
    QString quillvaneToken;
    // As the user typed it; empty means the default address (OpenAiEndpoint::defaultBaseUrl).
    QString openAiBaseUrl;
    QString openAiModel;
    // May be empty: local servers usually want none.
    QString openAiApiKey;
    // Standing instructions for every prompt, the rule on the answer's language included
    // (standingInstructions): the system message of an OpenAI-compatible service, the opening of
    // the prompt for the Quillvane service. Empty: none.
    QString instructions;
    // The key's own temperature for an OpenAI-compatible service; none: the service's default.
    std::optional<double> temperature;

    // Which language the answer is to be in.
    enum class AnswerLanguage {
        NoRule,
        TextLanguage, // the language of the text sent
        Named, // the language named
    };
    // The user's instructions with the language rule as a sentence of its own on the last line.
    static QString standingInstructions(const QString &own, AnswerLanguage rule, const QString &language);
};

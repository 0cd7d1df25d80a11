// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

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
};

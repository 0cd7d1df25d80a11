// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

// One placed key of the plugin, as last announced by the host.
struct ButtonRecord
{
    QString action;
    QString prompt;
    // The service the key uses, by its id in the global settings' list; empty: the first one.
    QString serviceId;
    // The key's own model for an OpenAI-compatible service; empty: the service's default.
    QString model;
    // What the key does with a whole answer ("after_answer").
    enum class AfterAnswer {
        Window, // "window" (or none): shows it in the window
        Replace, // "replace": pastes it over the selection, no window
        Insert, // "insert": pastes a line break and it after the selection, no window
        Copy, // "copy": puts it on the clipboard, no window
        Review, // "review": shows it in the window, Replace selection ready
    };
    AfterAnswer afterAnswer = AfterAnswer::Window;
    // The settings page's preset the prompt came from ("preset"), by its id; empty: none said.
    QString preset;

    // Keys set up before the page stored the preset hold the English Proofread prompt.
    bool proofreads() const;
    // Placed on a dial of a Stream Deck + ("controller": "Encoder") rather than on a key.
    bool dial = false;
    // The key's own temperature for an OpenAI-compatible service; none: the service's default.
    std::optional<double> temperature;
};

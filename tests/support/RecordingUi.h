// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/PluginUi.h"

#include <QStringList>

// Stands in for the prompt window where a test looks at the plugin logic alone: it notes what
// the plugin asked for, as "free", "prompt:<text>" and "message:<text>".
class RecordingUi final : public PluginUi
{
public:
    void openFreePrompt(const TokenProvider &) override { requests.append(QStringLiteral("free")); }
    void openPrompt(const QString &promptText, const TokenProvider &) override
    {
        requests.append(QStringLiteral("prompt:") + promptText);
    }
    void showMessage(const QString &text) override { requests.append(QStringLiteral("message:") + text); }

    QStringList requests;
};

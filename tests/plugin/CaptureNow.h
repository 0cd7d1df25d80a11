// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/ClipboardTurns.h"

#include <QTest>

#include <memory>
#include <optional>

// Makes one capture as the plugin does, and waits for it with the event loop running.
inline SelectedText captureNow(ClipboardTurns &turns)
{
    const auto result = std::make_shared<std::optional<SelectedText>>();
    turns.capture([result](const SelectedText &captured) { *result = captured; });
    if (!QTest::qWaitFor([result] { return result->has_value(); }, 10000))
        return {QStringLiteral("<the capture did not end>"), SelectedText::Origin::OwnWindow, QString()};
    return **result;
}

// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>

// What a broken or hostile host could send the plugin, as raw bytes for HostLink to write:
// frames far larger or more numerous than any host sends, JSON nested past any parser's depth,
// text frames that are not UTF-8, binary frames, events nobody knows with huge payloads.
namespace HostileFrames {

struct Case
{
    const char *name;
    QByteArray bytes;
    // A text frame that is not UTF-8 must end the WebSocket connection (RFC 6455, 8.1), and
    // with it the session; every other case leaves the session running.
    bool endsSession = false;
};

QList<Case> cases();

} // namespace HostileFrames

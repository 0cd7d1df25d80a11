// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QUrl>

// The Quillvane service's chat page, where a conversation it answered continues under the name
// the service gave it.
namespace ChatPage {

// The page of conversationId on the chat page at chatUrl.
QUrl conversationUrl(const QString &chatUrl, const QString &conversationId);
// Opens the page of conversationId on the configured chat page in the user's browser.
void open(const QString &conversationId);

} // namespace ChatPage

// SPDX-License-Identifier: MIT
#include "window/ChatPage.h"

#include "api/QuillvaneConfig.h"

#include <QDesktopServices>

// The identifier comes from a reply header: every character outside the unreserved set is
// percent-encoded, so "&", "#", "/", "+" or blanks cannot change which page opens.
QUrl ChatPage::conversationUrl(const QString &chatUrl, const QString &conversationId)
{
    QUrl url(chatUrl, QUrl::TolerantMode);
    url.setQuery(QStringLiteral("c=") + QString::fromLatin1(QUrl::toPercentEncoding(conversationId)), QUrl::StrictMode);
    return url;
}

void ChatPage::open(const QString &conversationId)
{
    QDesktopServices::openUrl(conversationUrl(QuillvaneConfig::chatUrl(), conversationId));
}

// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Addresses of the assistant service. The defaults are compiled in; the environment
// variables of the same name override them for staging and local development.
namespace QuillvaneConfig {

// Host of the search endpoint, optionally with ":port" (QUILLVANE_SERVICE_DOMAIN).
QString serviceDomain();

// Chat page that continues a conversation, ending in "/" (QUILLVANE_CHAT_URL).
QString chatUrl();

} // namespace QuillvaneConfig

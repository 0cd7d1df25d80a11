// SPDX-License-Identifier: MIT
#include "app/QuillvaneConfig.h"

#include <QtGlobal>

namespace {

// Trimming comes before the test, so a variable that is unset or holds only spaces yields the
// fallback. The environment is read again on each call.
QString fromEnvironment(const char *name, const char *fallback)
{
    const QString value = qEnvironmentVariable(name).trimmed();
    return value.isEmpty() ? QString::fromUtf8(fallback) : value;
}

} // namespace

namespace QuillvaneConfig {

QString serviceDomain()
{
    return fromEnvironment("QUILLVANE_SERVICE_DOMAIN", QUILLVANE_SERVICE_DOMAIN_DEFAULT);
}

QString chatUrl()
{
    return fromEnvironment("QUILLVANE_CHAT_URL", QUILLVANE_CHAT_URL_DEFAULT);
}

} // namespace QuillvaneConfig

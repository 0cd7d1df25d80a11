// SPDX-License-Identifier: MIT
#include "plugin/SystemSecretStore.h"

#include "plugin/KeychainSecretStore.h"

// The Credential Manager names a credential after QtKeychain's entry alone, so another program's
// entry of the same name would be ours: the service name goes before it.
std::unique_ptr<SecretStore> SystemSecretStore::create(const QString &service)
{
    return std::make_unique<KeychainSecretStore>(service, service + QLatin1Char('/'));
}

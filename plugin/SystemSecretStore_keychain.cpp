// SPDX-License-Identifier: MIT
#include "plugin/SystemSecretStore.h"

#include "plugin/KeychainSecretStore.h"

std::unique_ptr<SecretStore> SystemSecretStore::create(const QString &service)
{
    return std::make_unique<KeychainSecretStore>(service);
}

// SPDX-License-Identifier: MIT
#pragma once

#include "plugin/SecretStore.h"

#include <QString>

#include <memory>

// The store of this system, chosen by the build: the system keychain where QtKeychain was
// found, otherwise none (the secrets stay in the host's settings).
namespace SystemSecretStore {

std::unique_ptr<SecretStore> create(const QString &service);

} // namespace SystemSecretStore

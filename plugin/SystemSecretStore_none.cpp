// SPDX-License-Identifier: MIT
#include "plugin/SystemSecretStore.h"

#include "plugin/NoKeychain.h"

#include <QObject>

std::unique_ptr<SecretStore> SystemSecretStore::create(const QString &)
{
    return std::make_unique<NoKeychain>(QObject::tr("this build of Quillvane has no system keychain"));
}

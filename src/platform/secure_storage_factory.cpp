/*
 * Wires the program's storage together: a folder under the application data and a keychain vault
 * go into one VaultSecureStorage, which later calls share.
 */
#include "platform/secure_storage_factory.h"

#include "core/base/brand.h"
#include "platform/data_key_vault.h"
#include "platform/vault_secure_storage.h"

#include <QStandardPaths>

namespace orvane {

QString defaultSecureStorageFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // An empty base stays empty; appending to it would give "/secure-storage" at the file system
    // root.
    return base.isEmpty() ? QString() : base + QStringLiteral("/secure-storage");
}

std::shared_ptr<SecureStorage> createSecureStorage(QString folder, std::shared_ptr<DataKeyVault> vault)
{
    return std::make_shared<VaultSecureStorage>(std::move(folder), std::move(vault));
}

// Initialisation of the static is thread-safe, so concurrent first calls still build one instance.
std::shared_ptr<SecureStorage> defaultSecureStorage()
{
    // One instance per process: two openers could each make a data key of their own.
    static const std::shared_ptr<SecureStorage> storage = createSecureStorage(
        defaultSecureStorageFolder(),
        std::make_shared<KeychainDataKeyVault>(keychainServiceForBrand(Brand::current().id), kDataKeyEntry));
    return storage;
}

} // namespace orvane

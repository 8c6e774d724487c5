#pragma once

#include <QString>
#include <memory>

namespace orvane {

class DataKeyVault;
class SecureStorage;

// The storage of the program, shared by every store: encrypted files in the user's
// application-data folder, the data key in the operating system's keychain under the
// brand's service name. Created on first use.
std::shared_ptr<SecureStorage> defaultSecureStorage();

// A storage over the given folder whose data key comes from the vault.
std::shared_ptr<SecureStorage> createSecureStorage(QString folder, std::shared_ptr<DataKeyVault> vault);

// "<application data>/secure-storage"; empty when the system names no such folder.
QString defaultSecureStorageFolder();

} // namespace orvane

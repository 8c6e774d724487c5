#pragma once

#include "platform/data_key.h"

#include <QCoro/QCoroTask>

namespace orvane {

// Where the data key lives between runs.
class DataKeyVault
{
public:
    virtual ~DataKeyVault() = default;
    // The kept key, made and kept on the first call ever; fails with SecureStorageFailure
    // when the vault cannot answer (then nothing may be written to disk this run).
    virtual QCoro::Task<DataKey> obtainKey() = 0;
};

// The operating system's keychain (Secret Service on Linux, the credential store on
// Windows), reached through QtKeychain. Never falls back to a plaintext file.
class KeychainDataKeyVault final : public DataKeyVault
{
public:
    KeychainDataKeyVault(QString service, QString entry);

    QCoro::Task<DataKey> obtainKey() override;
    // Forgets the kept key (tests clean up with it).
    QCoro::Task<void> forgetKey();

    const QString &service() const { return service_; }

private:
    QString service_;
    QString entry_;
};

// The keychain service under which this brand keeps its data key.
QString keychainServiceForBrand(const QString &brandId);
inline const QString kDataKeyEntry = QStringLiteral("data-key");

} // namespace orvane

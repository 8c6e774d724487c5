#pragma once

#include "core/base/time_source.h"
#include "platform/secure_storage.h"

#include <QObject>
#include <chrono>
#include <memory>

namespace orvane {

class DataKeyVault;

// The program's storage: the first call that needs the data key asks the vault for it and then
// every call goes to the encrypted files of the folder. When the vault cannot answer (no
// keychain, no session bus) or the folder cannot be made private, values stay in memory for this
// run and one warning is logged: nothing is ever written to disk unencrypted. A folder that holds
// nothing sealed (a first start) answers reads and removals without the key, so a first window
// never waits on the keychain; `openAhead` then asks for it without holding anybody up.
class VaultSecureStorage final : public QObject, public SecureStorage
{
    Q_OBJECT
public:
    // A keychain that prompts (a locked keyring) or never answers must not hold up the first
    // window: past this limit the run goes on in memory and nothing asks the keychain again.
    static constexpr std::chrono::milliseconds kKeyLimit{3'000};

    VaultSecureStorage(QString folder, std::shared_ptr<DataKeyVault> vault,
                       std::chrono::milliseconds keyLimit = kKeyLimit, TimerSource &timers = systemTimers());
    ~VaultSecureStorage() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<QMap<QString, QString>> readAll() override;

    // Whether the first call has settled where values go, and whether that is the disk.
    bool isOpen() const { return backend_ != nullptr; }
    bool keepsValuesOnDisk() const { return onDisk_; }

    // Asks the vault for the key now, unless it was asked already; `opened` tells the outcome.
    // The storage lives until the answer.
    static QCoro::Task<void> openAhead(std::shared_ptr<VaultSecureStorage> storage);

Q_SIGNALS:
    void opened();

private:
    QCoro::Task<SecureStorage *> backend();
    QCoro::Task<void> open();
    // Nothing sealed in the folder and nobody asked for the key yet: every value is absent.
    bool answersEmpty() const;

    QString folder_;
    std::shared_ptr<DataKeyVault> vault_;
    std::chrono::milliseconds keyLimit_;
    TimerSource &timers_;
    std::unique_ptr<SecureStorage> backend_;
    bool opening_ = false;
    bool onDisk_ = false;
};

} // namespace orvane

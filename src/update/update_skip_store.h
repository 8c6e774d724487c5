#pragma once

#include "core/async/one_shot.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class SecureStorage;
class StoreWriteChain;

// Keys of the installation, without the brand prefix: the skipped version per channel and the
// last forced version seen.
QString updateSkipKey(const QString &channel);
inline const QString kUpdateLockFloorKey = QStringLiteral("update.lock_floor");

// The version the user skipped and the lock floor that keeps a forced update in force across
// restarts.
class UpdateSkipStore
{
public:
    virtual ~UpdateSkipStore() = default;
    virtual std::optional<QString> skippedVersion() const = 0;
    virtual std::optional<QString> lockFloor() const = 0;
    // Reads both keys; a failed read gives none. Never fails.
    virtual QCoro::Task<void> hydrate() = 0;
    // Take the value at once and queue its write; none deletes the key. A failed write is
    // logged and dropped (the value stays for the rest of the run).
    virtual void saveSkippedVersion(std::optional<QString> version) = 0;
    virtual void saveLockFloor(std::optional<QString> version) = 0;
};

class IoUpdateSkipStore final : public UpdateSkipStore
{
public:
    IoUpdateSkipStore(QString channel, std::shared_ptr<SecureStorage> storage);
    ~IoUpdateSkipStore() override;

    std::optional<QString> skippedVersion() const override { return state_->skipped; }
    std::optional<QString> lockFloor() const override { return state_->floor; }
    QCoro::Task<void> hydrate() override;
    void saveSkippedVersion(std::optional<QString> version) override;
    void saveLockFloor(std::optional<QString> version) override;

    // Completes when every write queued so far has ended; never fails.
    QCoro::Task<void> settled() const;

private:
    // Shared with a read in flight, which may end after the store is gone.
    struct State
    {
        std::optional<QString> skipped;
        std::optional<QString> floor;
        int skippedEdits = 0; // a save makes an older read of its key stale
        int floorEdits = 0;
    };

    static QCoro::Task<void> read(std::shared_ptr<SecureStorage> storage, QString skipKey,
                                  std::shared_ptr<State> state);
    void queue(QString key, std::optional<QString> value);

    QString channel_;
    std::shared_ptr<SecureStorage> storage_;
    std::unique_ptr<StoreWriteChain> writes_;
    std::shared_ptr<State> state_;
    OneShot tail_;
};

std::shared_ptr<UpdateSkipStore> createUpdateSkipStore(QString channel);
std::shared_ptr<UpdateSkipStore> createUpdateSkipStore(QString channel, std::shared_ptr<SecureStorage> storage);

} // namespace orvane

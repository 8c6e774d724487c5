#pragma once

#include "core/base/time_source.h"
#include "imsdk_client/client_local_db.h"

#include <QString>
#include <chrono>
#include <map>
#include <memory>
#include <optional>

namespace orvane {

struct NimInitOptions;
class SecureEntryCodec;

// The local databases of one client by account, each kept in its own encrypted file under the
// SDK's root folder so that history and the offline sign-in token outlive the process. Without
// a database key, or when the options keep the database in memory, nothing reaches the disk.
// A file that does not open (another key, tampered, truncated, an older format) reads as an
// empty database: the next sync refills it and the next save replaces the file (one sealed
// under another key is removed when the store is configured).
class ClientLocalStore
{
public:
    explicit ClientLocalStore(TimerSource &timers);
    // Writes what is still pending.
    ~ClientLocalStore();
    ClientLocalStore(const ClientLocalStore &) = delete;
    ClientLocalStore &operator=(const ClientLocalStore &) = delete;

    // Where databases are kept from now on. Pending changes are written first, to where they
    // belonged; databases already open stay as they are.
    void configure(const NimInitOptions &options);
    bool onDisk() const { return codec_ != nullptr; }

    // The account's database, read from its file on first use.
    ClientLocalDb &dbOf(const QString &account);
    // Writes every pending change now (sign-out, closing).
    void flush();

    // Changes are gathered this long, so that a burst of messages is written once.
    static constexpr std::chrono::milliseconds kSaveDelay{500};
    // Larger files are not ours: they read as empty instead of filling the memory.
    static constexpr qint64 kMaxFileSize = qint64(256) * 1024 * 1024;

private:
    struct Slot
    {
        std::unique_ptr<ClientLocalDb> db;
        std::unique_ptr<Timer> saveTimer;
        bool dirty = false;
    };

    void noteChanged(const QString &account);
    void save(const QString &account, Slot &slot);
    std::optional<ClientLocalDbState> load(const QString &account) const;
    void removeUnreadable() const;
    QString filePathFor(const QString &account) const;

    TimerSource &timers_;
    QString folder_;
    std::unique_ptr<SecureEntryCodec> codec_; // none: memory only
    std::map<QString, Slot> slots_;
};

} // namespace orvane

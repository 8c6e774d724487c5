#pragma once

#include "core/transport/errors.h"
#include "core/base/json.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace orvane {

// The store cannot be opened, read or written; the text names the file and the cause.
class ServiceStoreError : public Failure
{
public:
    using Failure::Failure;
};

enum class StoreKind { Account, Conversation, Message, ClearMark, Team, File, Transcript, Settings, Collection, PendingWipe };
enum class StoreCounter { NextServerId, LastMessageTime, NextFileId, NextBroadcastId, NextCollectionId };

// The IM service's state in an SQLite file: each record under its kind and id as JSON (the
// wire codec's forms), a file's bytes beside it, and the counters that keep ids and times
// increasing across restarts. The service answers from memory and writes every change
// through; sessions, upload tokens and rate-limit windows are never kept.
class ServiceStore
{
public:
    struct Record
    {
        QString id;
        Json body;
        QByteArray data;
    };

    // Opens the file, creating it when missing. Throws ServiceStoreError for a file that is
    // damaged, not a database, another program's database or out of reach: the service must
    // never start empty over state it cannot read.
    explicit ServiceStore(const QString &path);
    ~ServiceStore();
    ServiceStore(const ServiceStore &) = delete;
    ServiceStore &operator=(const ServiceStore &) = delete;

    const QString &path() const { return path_; }
    // The id of a record that two texts name together (an account's conversation).
    static QString pairId(const QString &first, const QString &second);

    // Writes fail with ServiceStoreError. Outside a batch each one commits on its own.
    void put(StoreKind kind, const QString &id, const Json &body, const QByteArray &data = {});
    void remove(StoreKind kind, const QString &id);
    void setCounter(StoreCounter counter, qint64 value);

    // The kind's records in the order they were first put.
    std::vector<Record> load(StoreKind kind) const;
    std::optional<qint64> counter(StoreCounter counter) const;
    // For a record that the service cannot read back.
    [[noreturn]] void refuse(StoreKind kind, const QString &id) const;

    // The writes between its start and commit() are one transaction; batches nest (the
    // outermost commits). Destroying it uncommitted commits too, since the service's memory
    // already holds the changes. A default batch (a service without a store) does nothing.
    class Batch
    {
    public:
        Batch() = default;
        explicit Batch(ServiceStore *store);
        Batch(Batch &&other) noexcept;
        Batch &operator=(Batch &&) = delete;
        ~Batch();
        // Throws ServiceStoreError when the transaction cannot be committed.
        void commit();

    private:
        ServiceStore *store_ = nullptr;
    };
    Batch batch() { return Batch(this); }
    // Inside a batch: begins its SQL transaction now rather than at its first write, for a
    // caller that writes through the same connection itself (the development server's tables).
    void holdTransaction() { write(); }

private:
    struct Db;
    int checkFile() const;
    void createSchema();
    void prepareWrites();
    void begin();
    void write();
    void end();
    [[noreturn]] void fail(const QString &what, const QString &cause) const;

    QString path_;
    std::unique_ptr<Db> db_;
    int depth_ = 0;
    bool open_ = false; // the SQL transaction of the outermost batch has begun
};

} // namespace orvane

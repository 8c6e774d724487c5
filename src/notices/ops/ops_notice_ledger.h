#pragma once

#include "core/base/time_source.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class AccountTextStore;
class SecureStorage;

// What is kept per account: the operations notices read and the official senders learned.
struct OpsNoticeSnapshot
{
    QSet<qint64> ids;
    QSet<QString> senders;

    bool operator==(const OpsNoticeSnapshot &) const = default;
};

// Prefix + ".ops_notice." + the account id trimmed ("guest" when none or blank).
QString opsNoticeStorageKey(const std::optional<QString> &account);
// {"ids": [...], "senders": [...]}, both sorted ascending.
QString encodeOpsNoticeSnapshot(const OpsNoticeSnapshot &snapshot);
// Integers above 0 (a number with no fraction counts) and non-blank strings, trimmed; anything
// unreadable is an empty snapshot.
OpsNoticeSnapshot decodeOpsNoticeSnapshot(const std::optional<QString> &text);

// Never fails its callers: a failed read is an empty snapshot, a failed write is dropped.
class OpsNoticeReadStore
{
public:
    virtual ~OpsNoticeReadStore() = default;
    virtual QCoro::Task<OpsNoticeSnapshot> load(std::optional<QString> account) = 0;
    // Callers do not wait; a later save never lands before an earlier one.
    virtual QCoro::Task<void> save(std::optional<QString> account, OpsNoticeSnapshot snapshot) = 0;
};

class IoOpsNoticeReadStore final : public OpsNoticeReadStore
{
public:
    explicit IoOpsNoticeReadStore(std::shared_ptr<AccountTextStore> texts);

    QCoro::Task<OpsNoticeSnapshot> load(std::optional<QString> account) override;
    QCoro::Task<void> save(std::optional<QString> account, OpsNoticeSnapshot snapshot) override;

private:
    std::shared_ptr<AccountTextStore> texts_;
};

// Over the platform's secure storage (the process's when none).
std::shared_ptr<OpsNoticeReadStore> createOpsNoticeReadStore(std::shared_ptr<SecureStorage> storage = nullptr);

// The read operations notices of the bound account and the number of listed ones still unread,
// for the whole process. Follows the last bound account; sign-out does not clear it.
class OpsNoticeLedger final : public QObject
{
    Q_OBJECT
public:
    static OpsNoticeLedger &instance();

    // Loads the account's snapshot: the read ids, and the official senders (replacing the
    // process's set). Publishes the count once loaded.
    QCoro::Task<void> bind(std::optional<QString> account, std::shared_ptr<OpsNoticeReadStore> store);
    // The ids the server lists at present.
    void replaceListed(const QSet<qint64> &ids);
    // Marks a notice read and saves; an id below 1 or already read only republishes.
    void mark(qint64 id);
    bool has(qint64 id) const { return read_.contains(id); }
    // Adds an official sender; saves when the set grew.
    void rememberSender(const QString &accountId);

    int unreadCount() const { return unread_; }
    const QSet<qint64> &listed() const { return listed_; }

    // Forgets everything: for tests that start from a clean process.
    void resetForTest();

Q_SIGNALS:
    // Only when the number changes.
    void unreadCountChanged(int count);

private:
    void publish();
    void save();

    QSet<qint64> read_;
    QSet<qint64> listed_;
    int unread_ = 0;
    std::shared_ptr<OpsNoticeReadStore> store_;
    std::optional<QString> account_;
    int bindGeneration_ = 0;
    // While a bind loads: what was marked or learned meanwhile, added to the stored state.
    bool binding_ = false;
    QSet<qint64> pendingRead_;
    QSet<QString> pendingSenders_;
};

// "2026-12-16 09:05" in local time; "" for none.
QString opsNoticeWhen(std::optional<Instant> time);

} // namespace orvane

#pragma once

#include "app/session/session_records.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

namespace orvane {

class SecureStorage;
class SessionLedger;
class WriteChain;

// The signed-in session of the active account.
class SessionStore
{
public:
    virtual ~SessionStore() = default;
    // The active account's session; none when there is none or anything fails.
    virtual QCoro::Task<std::optional<SessionInfo>> load() = 0;
    // Keeps the session, lists its account first and makes it the active one.
    virtual QCoro::Task<void> save(SessionInfo session) = 0;
    // Forgets the active account (session, list entry, active mark); other accounts stay.
    virtual QCoro::Task<void> clear() = 0;
};

// Every account that signed in on this computer, each with its own session.
class AccountSessionStore : public SessionStore
{
public:
    // Forgets the account's session and list entry, and the active mark when it is active.
    virtual QCoro::Task<void> removeAccount(QString accid) = 0;
    // Forgets the session of the account (the active one when none is given) but keeps it
    // listed; the active mark goes when that account is the active one.
    virtual QCoro::Task<void> clearToken(std::optional<QString> accid = std::nullopt) = 0;
    // Notes that the account must go: every later edit (the next start's load first) forgets
    // it as removeAccount does before doing its own work. For a sign-out whose removal failed.
    virtual QCoro::Task<void> removeLater(QString accid) = 0;
    // Updates the listed account's face; blank texts keep the stored ones.
    virtual QCoro::Task<void> rememberFace(QString accid, QString avatarUrl, QString nickname) = 0;
    // The saved accounts, most recent first; none when anything fails.
    virtual QCoro::Task<QList<AccountInfo>> accounts() = 0;
};

// The sessions in the platform's secure storage. Edits run one after another, each reading
// only the keys it needs when its turn comes: sign-out, kick and sign-in flows can overlap,
// and an edit working from a copy taken before another one wrote would undo it (losing the
// active mark or a listed account). Storage failures of edits other than the reads
// (load, accounts) reach the caller; what was written before the failure stays.
class SecureSessionStore final : public AccountSessionStore
{
public:
    explicit SecureSessionStore(std::shared_ptr<SecureStorage> storage);
    ~SecureSessionStore() override;

    QCoro::Task<std::optional<SessionInfo>> load() override;
    QCoro::Task<void> save(SessionInfo session) override;
    QCoro::Task<void> clear() override;
    QCoro::Task<void> removeAccount(QString accid) override;
    QCoro::Task<void> clearToken(std::optional<QString> accid = std::nullopt) override;
    QCoro::Task<void> removeLater(QString accid) override;
    QCoro::Task<void> rememberFace(QString accid, QString avatarUrl, QString nickname) override;
    QCoro::Task<QList<AccountInfo>> accounts() override;

private:
    using Edit = std::function<QCoro::Task<void>(std::shared_ptr<SessionLedger>)>;
    // Runs the edit in its turn, then applies the ledger's changes.
    QCoro::Task<void> edit(Edit run);

    std::shared_ptr<SecureStorage> storage_;
    std::unique_ptr<WriteChain> edits_;
};

std::shared_ptr<AccountSessionStore> createSessionStore();
std::shared_ptr<AccountSessionStore> createSessionStore(std::shared_ptr<SecureStorage> storage);

} // namespace orvane

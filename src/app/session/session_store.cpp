/*
 * Runs each store operation as one edit: a ledger over the storage, one session_edits function on
 * it, then apply(). The edits of a store all go through its one WriteChain. Reading is an edit as
 * well, because it may migrate older data and has to write that back. The two reads log a failure
 * and answer with nothing, while the other operations do not catch it.
 */
#include "app/session/session_store.h"

#include "app/session/session_edits.h"
#include "app/session/session_ledger.h"
#include "core/async/write_chain.h"
#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "platform/secure_storage_factory.h"

namespace orvane {
namespace {

using SessionLedgerPtr = std::shared_ptr<SessionLedger>;

// Static, so that an edit already queued runs to its end even when the store is gone.
QCoro::Task<void> runEditOnLedger(std::shared_ptr<SecureStorage> storage, std::function<QCoro::Task<void>(SessionLedgerPtr)> run)
{
    // Each edit gets its own ledger: a shared one would answer from values read earlier and apply
    // the changes of past edits again.
    auto ledger = std::make_shared<SessionLedger>(std::move(storage));
    co_await run(ledger);
    // Reached only when the operation did not throw, so an edit that fails midway writes nothing.
    // A failure inside apply() can leave the earlier changes stored.
    co_await ledger->apply();
}

QCoro::Task<void> loadInto(SessionLedgerPtr ledger, std::shared_ptr<std::optional<SessionInfo>> out)
{
    *out = co_await session_edits::load(std::move(ledger));
}

QCoro::Task<void> accountsInto(SessionLedgerPtr ledger, std::shared_ptr<QList<AccountInfo>> out)
{
    *out = co_await session_edits::accounts(std::move(ledger));
}

// Made outside the coroutines below: GCC refuses a lambda's type in a coroutine frame.
std::function<QCoro::Task<void>(SessionLedgerPtr)> loadEdit(std::shared_ptr<std::optional<SessionInfo>> out)
{
    return [out](SessionLedgerPtr ledger) { return loadInto(std::move(ledger), out); };
}

std::function<QCoro::Task<void>(SessionLedgerPtr)> accountsEdit(std::shared_ptr<QList<AccountInfo>> out)
{
    return [out](SessionLedgerPtr ledger) { return accountsInto(std::move(ledger), out); };
}

// Only the failure is logged, never a stored value: sessions carry tokens.
void logReadFailure(const char *what, const std::exception &failure)
{
    debugLog(QStringLiteral("session store %1 failed: ").arg(QLatin1String(what)) + failureText(failure));
}

} // namespace

SecureSessionStore::SecureSessionStore(std::shared_ptr<SecureStorage> storage)
    : storage_(std::move(storage)), edits_(std::make_unique<WriteChain>())
{
}

SecureSessionStore::~SecureSessionStore() = default;

QCoro::Task<void> SecureSessionStore::edit(Edit run)
{
    // The lambda holds the storage and the operation themselves and not this, so the queued work
    // needs nothing from the store object.
    return edits_->run([storage = storage_, run = std::move(run)] { return runEditOnLedger(storage, run); });
}

QCoro::Task<std::optional<SessionInfo>> SecureSessionStore::load()
{
    // An edit returns no value, so its result comes back through this object. Shared ownership
    // keeps it valid for both the edit and this coroutine, whichever ends last.
    auto out = std::make_shared<std::optional<SessionInfo>>();
    try {
        co_await edit(loadEdit(out));
    } catch (const std::exception &failure) {
        logReadFailure("load", failure);
        // A failed apply() ends here too: a session that was read is still answered as none when
        // the changes made along with it could not be written.
        co_return std::nullopt;
    }
    co_return *out;
}

QCoro::Task<QList<AccountInfo>> SecureSessionStore::accounts()
{
    auto out = std::make_shared<QList<AccountInfo>>();
    try {
        co_await edit(accountsEdit(out));
    } catch (const std::exception &failure) {
        logReadFailure("accounts", failure);
        co_return QList<AccountInfo>{};
    }
    co_return *out;
}

QCoro::Task<void> SecureSessionStore::save(SessionInfo session)
{
    // The session is captured by value, since the edit may start after this function has returned
    // its task.
    return edit([session](SessionLedgerPtr ledger) { return session_edits::save(std::move(ledger), session); });
}

QCoro::Task<void> SecureSessionStore::clear()
{
    return edit([](SessionLedgerPtr ledger) { return session_edits::clear(std::move(ledger)); });
}

QCoro::Task<void> SecureSessionStore::removeAccount(QString accid)
{
    return edit([accid](SessionLedgerPtr ledger) { return session_edits::removeAccount(std::move(ledger), accid); });
}

QCoro::Task<void> SecureSessionStore::clearToken(std::optional<QString> accid)
{
    // A missing id is resolved inside the edit, so it means the account that is active when the
    // edit runs, not when the call was made.
    return edit([accid](SessionLedgerPtr ledger) { return session_edits::clearToken(std::move(ledger), accid); });
}

QCoro::Task<void> SecureSessionStore::removeLater(QString accid)
{
    return edit([accid](SessionLedgerPtr ledger) { return session_edits::removeLater(std::move(ledger), accid); });
}

QCoro::Task<void> SecureSessionStore::rememberFace(QString accid, QString avatarUrl, QString nickname)
{
    return edit([accid, avatarUrl, nickname](SessionLedgerPtr ledger) {
        return session_edits::rememberFace(std::move(ledger), accid, avatarUrl, nickname);
    });
}

std::shared_ptr<AccountSessionStore> createSessionStore(std::shared_ptr<SecureStorage> storage)
{
    return std::make_shared<SecureSessionStore>(std::move(storage));
}

std::shared_ptr<AccountSessionStore> createSessionStore() { return createSessionStore(defaultSecureStorage()); }

} // namespace orvane

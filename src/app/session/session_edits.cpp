/*
 * Carries out the session store's operations on the ledger of one edit, so the changes reach the
 * storage only when that ledger is applied. The account list, the active id, the session of each
 * account and the ids waiting for removal are kept in step here. Most operations begin with
 * migrateLegacy, which carries out waiting removals and moves over a single session of the older
 * layout. Their own work then builds on that result, because lookups return the ledger's own
 * changes.
 */
#include "app/session/session_edits.h"

#include "app/session/session_ledger.h"
#include "core/base/json.h"
#include "core/base/json_in.h"
#include "platform/store_key.h"

#include <QStringList>

#include <algorithm>

namespace orvane {

QString sessionAccountsKey() { return storeKey(QStringLiteral("accounts")); }
QString sessionActiveKey() { return storeKey(QStringLiteral("active_accid")); }
QString sessionLegacyKey() { return storeKey(QStringLiteral("session")); }
QString sessionKeyOf(const QString &accid) { return sessionLegacyKey() + QLatin1Char('.') + accid; }
QString sessionRemovalsKey() { return storeKey(QStringLiteral("signed_out")); }

namespace session_edits {
namespace {

bool blankSessionText(const std::optional<QString> &text) { return !text || text->isEmpty(); }

QCoro::Task<QList<AccountInfo>> readAccounts(std::shared_ptr<SessionLedger> ledger)
{
    const std::optional<QString> stored = co_await ledger->lookup(sessionAccountsKey());
    co_return decodeSavedAccounts(stored);
}

// Puts the account first; a re-save without an e-mail keeps the one it had, and the face
// (nickname, avatar) always survives a new sign-in.
QCoro::Task<void> upsert(std::shared_ptr<SessionLedger> ledger, QString accid, std::optional<QString> email)
{
    QList<AccountInfo> accounts = co_await readAccounts(ledger);
    // An empty e-mail becomes none here, so the check below can fill in the one already listed.
    AccountInfo entry{accid, blankSessionText(email) ? std::nullopt : email, std::nullopt, std::nullopt};
    const auto same = [&](const AccountInfo &account) { return account.accid == accid; };
    if (const auto kept = std::find_if(accounts.cbegin(), accounts.cend(), same); kept != accounts.cend()) {
        entry.nickname = kept->nickname;
        entry.avatarUrl = kept->avatarUrl;
        if (!entry.email)
            entry.email = kept->email;
    }
    // The old entry goes before the new one is added, so the account is listed once: saving B into
    // [A, B] gives [B, A]. The iterator kept is invalid from here on, which is why its values were
    // taken above.
    accounts.removeIf(same);
    accounts.prepend(entry);
    ledger->write(sessionAccountsKey(), encodeSavedAccounts(accounts));
}

QCoro::Task<void> unlist(std::shared_ptr<SessionLedger> ledger, QString accid)
{
    QList<AccountInfo> accounts = co_await readAccounts(ledger);
    accounts.removeIf([&](const AccountInfo &account) { return account.accid == accid; });
    ledger->write(sessionAccountsKey(), encodeSavedAccounts(accounts));
}

QCoro::Task<QString> activeAccid(std::shared_ptr<SessionLedger> ledger)
{
    const std::optional<QString> active = co_await ledger->lookup(sessionActiveKey());
    co_return active.value_or(QString());
}

QStringList readRemovals(const std::optional<QString> &stored)
{
    QStringList ids;
    const std::optional<Json> decoded = stored ? parseJsonIn(*stored) : std::nullopt;
    // Text that is not a JSON array counts as no waiting removals. Items that are not strings, or
    // are empty, are skipped below, so each id returned can name an account.
    if (!decoded || !decoded->is_array())
        return ids;
    for (const Json &id : *decoded) {
        if (id.is_string() && !jsonText(id).isEmpty())
            ids.append(jsonText(id));
    }
    return ids;
}

// Drops the account's session and its list entry. The active id goes only when it names this
// account: forgetting B while A is active leaves A signed in.
QCoro::Task<void> forget(std::shared_ptr<SessionLedger> ledger, QString accid)
{
    ledger->remove(sessionKeyOf(accid));
    co_await unlist(ledger, accid);
    const QString active = co_await activeAccid(ledger);
    if (active == accid)
        ledger->remove(sessionActiveKey());
}

// The removals a failed sign-out left behind; they land with the edit that runs them.
QCoro::Task<void> runRemovals(std::shared_ptr<SessionLedger> ledger)
{
    const std::optional<QString> stored = co_await ledger->lookup(sessionRemovalsKey());
    if (!stored)
        co_return;
    for (const QString &accid : readRemovals(stored))
        co_await forget(ledger, accid);
    // Changed after the removals themselves, so apply() reaches it after them too. If the storage
    // fails on the way, the list is still stored and a later edit tries again.
    ledger->remove(sessionRemovalsKey());
}

QCoro::Task<void> migrateLegacy(std::shared_ptr<SessionLedger> ledger)
{
    // Comes before the operation's own work: when an account waiting for removal signs in again,
    // its old data is forgotten here and save() then writes the new session over that.
    co_await runRemovals(ledger);
    const std::optional<QString> legacy = co_await ledger->lookup(sessionLegacyKey());
    if (blankSessionText(legacy))
        co_return;
    const std::optional<SessionInfo> session = parseStoredSession(legacy);
    // Done before the check below, so a text that cannot be read as a session is dropped as well
    // and not met again by later edits.
    ledger->remove(sessionLegacyKey());
    if (!session)
        co_return;
    // Awaited results go into locals first: GCC 12 leaks the frame of a task awaited inside
    // an if condition.
    const QString key = sessionKeyOf(session->accid);
    const std::optional<QString> stored = co_await ledger->lookup(key);
    // A session already stored under the account's own key wins over the one being moved.
    if (blankSessionText(stored))
        ledger->write(key, encodeStoredSession(*session));
    co_await upsert(ledger, session->accid, session->email);
    const std::optional<QString> active = co_await ledger->lookup(sessionActiveKey());
    // The same holds for the active id: with A active and an older session of B, B goes to the
    // front of the list but A stays active.
    if (blankSessionText(active))
        ledger->write(sessionActiveKey(), session->accid);
}

} // namespace

QCoro::Task<std::optional<SessionInfo>> load(std::shared_ptr<SessionLedger> ledger)
{
    co_await migrateLegacy(ledger);
    const QString active = co_await activeAccid(ledger);
    // Without an active id nobody is signed in, even if sessions of other accounts are stored:
    // after saving A, saving B and clearing, A's session remains but load answers none.
    if (active.isEmpty())
        co_return std::nullopt;
    const std::optional<QString> stored = co_await ledger->lookup(sessionKeyOf(active));
    co_return parseStoredSession(stored);
}

QCoro::Task<void> save(std::shared_ptr<SessionLedger> ledger, SessionInfo session)
{
    co_await migrateLegacy(ledger);
    ledger->write(sessionKeyOf(session.accid), encodeStoredSession(session));
    co_await upsert(ledger, session.accid, session.email);
    ledger->write(sessionActiveKey(), session.accid);
}

QCoro::Task<void> clear(std::shared_ptr<SessionLedger> ledger)
{
    co_await migrateLegacy(ledger);
    const QString active = co_await activeAccid(ledger);
    if (!active.isEmpty()) {
        ledger->remove(sessionKeyOf(active));
        co_await unlist(ledger, active);
    }
    // Outside the block above, so an active key that holds an empty text is removed too.
    ledger->remove(sessionActiveKey());
}

QCoro::Task<void> removeAccount(std::shared_ptr<SessionLedger> ledger, QString accid)
{
    co_await migrateLegacy(ledger);
    co_await forget(ledger, accid);
}

// Adds the id to the list that runRemovals works through. It does not call migrateLegacy, which
// would carry out the waiting removals in this same edit. An id already listed leaves the ledger
// unchanged, so nothing is written.
QCoro::Task<void> removeLater(std::shared_ptr<SessionLedger> ledger, QString accid)
{
    const std::optional<QString> stored = co_await ledger->lookup(sessionRemovalsKey());
    QStringList ids = readRemovals(stored);
    if (ids.contains(accid))
        co_return;
    ids.append(accid);
    Json list = Json::array();
    for (const QString &id : ids)
        list.push_back(utf8(id));
    ledger->write(sessionRemovalsKey(), qs(list.dump()));
}

QCoro::Task<void> clearToken(std::shared_ptr<SessionLedger> ledger, std::optional<QString> accid)
{
    co_await migrateLegacy(ledger);
    const QString active = co_await activeAccid(ledger);
    // No id, or an empty one, means the active account; if there is none either, nothing is left
    // to do.
    const QString target = blankSessionText(accid) ? active : *accid;
    if (target.isEmpty())
        co_return;
    ledger->remove(sessionKeyOf(target));
    // Clearing the token of another account must not sign out the active one. The account list is
    // not touched, so the account stays listed in both cases.
    if (target == active)
        ledger->remove(sessionActiveKey());
}

QCoro::Task<void> rememberFace(std::shared_ptr<SessionLedger> ledger, QString accid, QString avatarUrl,
                               QString nickname)
{
    co_await migrateLegacy(ledger);
    // Trimmed before the checks below, so a text of blanks counts as empty and leaves the stored
    // value as it was.
    avatarUrl = avatarUrl.trimmed();
    nickname = nickname.trimmed();
    QList<AccountInfo> accounts = co_await readAccounts(ledger);
    for (AccountInfo &account : accounts) {
        if (account.accid != accid)
            continue;
        if (!nickname.isEmpty())
            account.nickname = nickname;
        if (!avatarUrl.isEmpty())
            account.avatarUrl = avatarUrl;
        // Reached only for a listed account: an unlisted one gets no entry from its face, and the
        // list is not written.
        ledger->write(sessionAccountsKey(), encodeSavedAccounts(accounts));
        co_return;
    }
}

QCoro::Task<QList<AccountInfo>> accounts(std::shared_ptr<SessionLedger> ledger)
{
    co_await migrateLegacy(ledger);
    // Read after the migration, so the answer includes the account of an older session and leaves
    // out those that were waiting for removal.
    co_return co_await readAccounts(ledger);
}

} // namespace session_edits
} // namespace orvane

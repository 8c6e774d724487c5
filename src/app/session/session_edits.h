#pragma once

#include "app/session/session_records.h"

#include <QCoro/QCoroTask>
#include <memory>

namespace orvane {

class SessionLedger;

// The session store's keys: the saved-account list, the active account id, the single
// session of earlier versions, and each account's session (the legacy key, "." and the id).
QString sessionAccountsKey();
QString sessionActiveKey();
QString sessionLegacyKey();
QString sessionKeyOf(const QString &accid);
// The accounts a sign-out could not remove, a JSON list of ids.
QString sessionRemovalsKey();

// The operations of the session store, each on the ledger of one edit. Every one first
// moves a session of earlier versions into the per-account layout.
namespace session_edits {

QCoro::Task<std::optional<SessionInfo>> load(std::shared_ptr<SessionLedger> ledger);
QCoro::Task<void> save(std::shared_ptr<SessionLedger> ledger, SessionInfo session);
QCoro::Task<void> clear(std::shared_ptr<SessionLedger> ledger);
QCoro::Task<void> removeAccount(std::shared_ptr<SessionLedger> ledger, QString accid);
QCoro::Task<void> clearToken(std::shared_ptr<SessionLedger> ledger, std::optional<QString> accid);
QCoro::Task<void> removeLater(std::shared_ptr<SessionLedger> ledger, QString accid);
QCoro::Task<void> rememberFace(std::shared_ptr<SessionLedger> ledger, QString accid, QString avatarUrl,
                               QString nickname);
QCoro::Task<QList<AccountInfo>> accounts(std::shared_ptr<SessionLedger> ledger);

} // namespace session_edits
} // namespace orvane

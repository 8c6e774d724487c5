#pragma once

#include "devserver/server/dev_reply.h"

#include <QString>
#include <optional>

namespace orvane {

struct DevAccount;
struct DevContext;

// What stops an account from signing in or re-checking its password: a ban, a lock an
// administrator set, and the lock that five wrong passwords within fifteen minutes cause.
// The refusals carry the codes and data the client turns into its hold pages.

inline constexpr qint64 kAuthLockWindowSeconds = 15 * 60;
inline constexpr int kAuthLockAfterFailures = 5;

// "USER_LOCKED" while wrong passwords (and wrong sign-in codes) have locked the account.
std::optional<DevReply> authFailureLock(DevContext &c, const QString &accid);
// Counts one wrong password or sign-in code toward that lock.
void authNoteFailure(DevContext &c, const QString &accid);
void authClearFailures(DevContext &c, const QString &accid);
// "USER_BANNED" for a banned account, "USER_LOCKED" while an administrator's lock lasts.
std::optional<DevReply> authAccountHold(DevContext &c, const DevAccount &account);

// "2026-01-02T03:04:05Z" for seconds since the epoch.
QString authIsoTime(qint64 seconds);

} // namespace orvane

/*
 * Turns administrator commands into changes to accounts, held sign-in flows and team locks, and
 * gives back an answer text. A typed line is parsed first, and the resulting command goes through
 * one switch that either calls a method here or passes the command's fields on with the shared
 * context. The account methods share one pattern: open a transaction, fetch the account, change
 * that copy, write it back and commit. Ban and lock then end the account's sessions, which happens
 * in a second transaction opened after the first is committed.
 */
#include "devserver/server/dev_admin.h"

#include "core/base/time_source.h"
#include "devserver/server/auth_holds.h"
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_context.h"
#include "devserver/server/dev_database.h"
#include "devserver/server/routes_operator.h"
#include "devserver/server/team_locks.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_sessions.h"
#include "imsdk_service/service_teams.h"

namespace orvane {

namespace {

std::optional<DevAccount> adminAccount(DevContext &c, const QString &key)
{
    if (key.contains(QLatin1Char('@')))
        return c.accounts.byEmail(key);
    return c.accounts.byAccid(key);
}

QString adminNoAccount(const QString &key) { return QStringLiteral("no account %1").arg(key); }

} // namespace

DevAdmin::DevAdmin(DevContext &context) : context_(context) {}

// A line that does not parse is answered with the parser's reason and never reaches run(), so it
// changes nothing and is not logged here.
QString DevAdmin::runLine(const QString &line)
{
    const DevAdminParser::Result parsed = DevAdminParser::parse(line);
    if (!parsed.command)
        return parsed.error;
    return run(*parsed.command);
}

// Help returns at once and leaves no log entry; the other kinds set `answer` and meet again below
// the switch. A new kind needs its own case, or its answer stays empty.
QString DevAdmin::run(const DevAdminCommand &command)
{
    QString answer;
    switch (command.kind) {
    case DevAdminCommand::Kind::Help: return DevAdminParser::usage();
    case DevAdminCommand::Kind::Release: answer = release(command.actionId); break;
    case DevAdminCommand::Kind::Ban: answer = ban(command.account, command.reason); break;
    case DevAdminCommand::Kind::Unban: answer = unban(command.account); break;
    case DevAdminCommand::Kind::Lock: answer = lock(command.account, command.minutes, command.reason); break;
    case DevAdminCommand::Kind::Unlock: answer = unlock(command.account); break;
    case DevAdminCommand::Kind::Notice: answer = devPublishNotice(context_, command.notice); break;
    case DevAdminCommand::Kind::Feedback:
        answer = devSetFeedbackStatus(context_, command.feedbackId, command.status, command.note);
        break;
    case DevAdminCommand::Kind::Upgrade:
        answer = devDecideTeamUpgrade(context_, command.upgradeId, command.approve, command.note);
        break;
    case DevAdminCommand::Kind::Broadcast: answer = devBroadcastText(context_, command.text); break;
    case DevAdminCommand::Kind::Lexicon: answer = devReplaceSensitiveWords(context_, command.words); break;
    case DevAdminCommand::Kind::Package:
        answer = devStoreUpdatePackage(context_, command.packageName, command.path);
        break;
    case DevAdminCommand::Kind::TestRelease: answer = devPublishTestRelease(context_, command.version); break;
    case DevAdminCommand::Kind::UpdateRelease:
        answer = devSetUpdateRelease(context_, command.platform, command.channel, command.manifest);
        break;
    case DevAdminCommand::Kind::TeamLock:
        answer = teamLock(command.teamId, command.teamLock, command.minutes);
        break;
    case DevAdminCommand::Kind::UpdateUnrelease:
        answer = devWithdrawUpdateRelease(context_, command.platform, command.channel);
        break;
    }
    // The log gets the answer, not the command, so refusals such as an unknown account are
    // recorded too.
    context_.log(QStringLiteral("admin: ") + answer);
    return answer;
}

// Only "ban" and "freeze" are recognised here; any other action stores the untouched default lock,
// which is how a lift works. The parser's check of the word is what keeps a misspelt action from
// lifting a lock.
QString DevAdmin::teamLock(const QString &teamId, const QString &action, qint64 minutes)
{
    DevContext &c = context_;
    const std::optional<NimTeam> team = c.im->teams().team(teamId);
    // The answer does not echo the id typed: it may hold codes for the terminal.
    if (!team || !team->isValidTeam)
        return QStringLiteral("no such team in effect");
    // Team locks count in milliseconds on the IM service's clock, unlike account locks, which
    // count in seconds on the context's clock.
    const qint64 now = c.im->nowMs();
    DevTeamLock lock;
    if (action == QLatin1String("ban")) {
        lock.state = DevTeamLock::State::Banned;
        lock.sinceMs = now;
    } else if (action == QLatin1String("freeze")) {
        lock.state = DevTeamLock::State::Frozen;
        lock.sinceMs = now;
        // A freeze of 30 minutes ends 30 * 60'000 = 1'800'000 ms after `now`.
        lock.untilMs = now + minutes * 60'000;
    }
    DevDatabase::Transaction tx(c.db);
    devSetTeamLock(c.db, teamId, lock);
    tx.commit();
    switch (lock.state) {
    case DevTeamLock::State::Banned: return QStringLiteral("team %1 banned").arg(team->teamId);
    case DevTeamLock::State::Frozen: return QStringLiteral("team %1 frozen for %2 minutes").arg(team->teamId).arg(minutes);
    case DevTeamLock::State::None: break;
    }
    return QStringLiteral("team %1 lock lifted").arg(team->teamId);
}

// Only a flow still in the "pending" state can be released. Repeating the command while it is
// pending moves the deadline to ten minutes from the latest call.
QString DevAdmin::release(qint64 actionId)
{
    DevContext &c = context_;
    // Microseconds are cut down to whole seconds before the 600 seconds are added:
    // 1'700'000'000'900'000 becomes 1'700'000'000, and the release ends at 1'700'000'600.
    const qint64 until = c.clock.nowMicros() / 1'000'000 + kReleaseSeconds;
    DevDatabase::Transaction tx(c.db);
    QSqlQuery q = c.db.run(QStringLiteral("SELECT kind, state FROM auth_flows WHERE action_id = ?"), {actionId});
    if (!q.next())
        return QStringLiteral("no flow with action number %1").arg(actionId);
    const QString kind = q.value(0).toString();
    if (q.value(1).toString() != QLatin1String("pending"))
        return QStringLiteral("%1 flow %2 is not waiting for a code").arg(kind).arg(actionId);
    c.db.run(QStringLiteral("UPDATE auth_flows SET released = 1, released_until = ? WHERE action_id = ?"), {until, actionId});
    tx.commit();
    return QStringLiteral("released %1 flow %2 until %3").arg(kind).arg(actionId).arg(authIsoTime(until));
}

// Banning again replaces the earlier reason, even with an empty one. A lock on the account is left
// as it is, since the two states are separate fields.
QString DevAdmin::ban(const QString &key, const QString &reason)
{
    DevContext &c = context_;
    DevDatabase::Transaction tx(c.db);
    auto account = adminAccount(c, key);
    if (!account)
        return adminNoAccount(key);
    account->banned = true;
    account->banReason = reason;
    c.accounts.update(*account);
    // The ban is committed before the sign-out, so it is already stored when the connections are
    // kicked.
    tx.commit();
    // The client reads a ban from the kick's description.
    Json description{{"type", "user_banned"}};
    if (!reason.isEmpty())
        description["reason"] = utf8(reason);
    signOut(account->accid, qs(description.dump()));
    return QStringLiteral("banned %1").arg(account->accid);
}

// Lifts the ban only: an administrator's lock that is still running stays in force.
QString DevAdmin::unban(const QString &key)
{
    DevContext &c = context_;
    DevDatabase::Transaction tx(c.db);
    auto account = adminAccount(c, key);
    if (!account)
        return adminNoAccount(key);
    account->banned = false;
    account->banReason.clear();
    c.accounts.update(*account);
    tx.commit();
    return QStringLiteral("unbanned %1").arg(account->accid);
}

QString DevAdmin::lock(const QString &key, qint64 minutes, const QString &reason)
{
    DevContext &c = context_;
    DevDatabase::Transaction tx(c.db);
    auto account = adminAccount(c, key);
    if (!account)
        return adminNoAccount(key);
    // Counted from now, not from the end of an earlier lock, so a new lock can also shorten one:
    // "lock x 10" during an hour's lock leaves 10 * 60 = 600 seconds.
    account->lockedUntil = c.clock.nowMicros() / 1'000'000 + minutes * 60;
    account->lockReason = reason;
    c.accounts.update(*account);
    tx.commit();
    signOut(account->accid, QString());
    return QStringLiteral("locked %1 until %2").arg(account->accid, authIsoTime(account->lockedUntil));
}

// Works on an account that is not locked as well, which makes it the way to clear failed password
// attempts alone. It does not lift a ban.
QString DevAdmin::unlock(const QString &key)
{
    DevContext &c = context_;
    DevDatabase::Transaction tx(c.db);
    auto account = adminAccount(c, key);
    if (!account)
        return adminNoAccount(key);
    account->lockedUntil = 0;
    account->lockReason.clear();
    c.accounts.update(*account);
    // Inside the same transaction as the account's update, so both kinds of lock are lifted by one
    // commit.
    authClearFailures(c, account->accid);
    tx.commit();
    return QStringLiteral("unlocked %1").arg(account->accid);
}

// The product sessions are deleted first and the IM connections kicked afterwards. An empty
// description is passed on as none at all, which is what a lock does.
void DevAdmin::signOut(const QString &accid, const QString &kickDescription)
{
    DevContext &c = context_;
    DevDatabase::Transaction tx(c.db);
    c.db.run(QStringLiteral("DELETE FROM auth_sessions WHERE accid = ?"), {accid});
    tx.commit();
    c.im->sessions().kickAccount(accid, NimKickedOfflineReason::Server,
                                 kickDescription.isEmpty() ? std::nullopt : std::optional<QString>(kickDescription));
}

} // namespace orvane

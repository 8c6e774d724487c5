// The user's teams while the list lives: live team events, the exit hub and the exit log.
// A team the user left, was removed from or that was dissolved is retired from the list.
#include "phone/inbox/inbox_state.h"

#include "chat/chat_alert_store.h"
#include "core/api/core_client.h"
#include "core/base/redact.h"
#include "core/transport/core_failures.h"
#include "im/hidden/hidden_controller.h"
#include "im/hidden/hidden_keys.h"
#include "im/housekeeping/stale_purge_schedule.h"
#include "im/read/chat_read_provider.h"
#include "im/read/nim_conversation_mapping.h"
#include "im/read/nim_read_port.h"
#include "im/teams/team_events.h"
#include "im/teams/team_exit_log.h"
#include "im/teams/team_exit_rows.h"
#include "im/teams/team_stale_controller.h"

#include <QDebug>
#include <QPointer>

namespace orvane {

// A join is looked at before any exit, so an event that carries both reopens the team. A join
// whose trimmed id is blank falls through to the exit check, and an event in which exitKindForSelf
// finds no exit only reloads the list.
QCoro::Task<void> InboxPageState::onTeamEvent(TeamRefresh event)
{
    if (!attached())
        co_return;
    const QString teamId = event.teamId.value_or(QString()).trimmed();
    if (event.joined && !teamId.isEmpty()) {
        co_await reopenTeam(teamId);
        co_return;
    }
    const std::optional<TeamExitKind> kind = exitKindForSelf(event, args_.account.accid);
    if (!kind) {
        co_await reload(true);
        co_return;
    }
    // The title is looked up before the retire starts, while the row and the cached profile can
    // still supply it; onExitLog drops both once the log blocks the row.
    co_await retireFromEvent(teamExitNoticeNow(teamId, *kind, teamTitle(teamId)));
}

QCoro::Task<void> InboxPageState::onExitNotice(TeamExitNotice notice)
{
    if (!attached() || notice.kind == TeamExitKind::Ended)
        co_return;
    // A notice without a name gets its title here, before the log receives it, for the same
    // reason: afterwards the row may be gone.
    if (notice.name.trimmed().isEmpty())
        notice.name = teamTitle(notice.teamId);
    co_await services_.exitLog->retire(notice);
}

QCoro::Task<void> InboxPageState::retireFromEvent(TeamExitNotice notice)
{
    // The list can be destroyed during either wait, so members are touched again only after self
    // has been checked.
    QPointer<InboxPageState> self(this);
    if (args_.staleTeams)
        co_await args_.staleTeams->addAll({notice.teamId});
    if (!self)
        co_return;
    co_await services_.exitLog->retire(notice);
    if (self && attached())
        co_await reload(true);
}

// Undoes what an exit left behind: the hydrate miss, the log entry, the purge record and the stale
// mark. The reload comes last, because a row the log still blocks would be dropped again by
// onExitLog.
QCoro::Task<void> InboxPageState::reopenTeam(QString teamId)
{
    QPointer<InboxPageState> self(this);
    hydrateMisses_.forget(teamId);
    co_await services_.exitLog->reopen(teamId);
    if (!self)
        co_return;
    (services_.purges ? *services_.purges : staleTeamPurge()).forgetTeam(teamId);
    if (args_.staleTeams)
        co_await args_.staleTeams->removeAll({teamId});
    if (self && attached())
        co_await reload(true);
}

QString InboxPageState::teamTitle(const QString &teamId) const
{
    const QString named = teamProfiles_.value(teamId).name.trimmed();
    if (!named.isEmpty())
        return named;
    const std::optional<QString> canonical = canonicalTeamId(teamId, args_.account.accid);
    if (!canonical)
        return QString();
    // Rows are compared by canonical id, since one team can be known under several ids. A matching
    // row with a blank title does not end the search; a later match may still have one.
    for (const ConversationRow &row : rows()) {
        if (!row->peer.isTeam() || !teamIdCandidates(*row, args_.account.accid).contains(*canonical))
            continue;
        const QString title = row->peer.title().trimmed();
        if (!title.isEmpty())
            return title;
    }
    return QString();
}

void InboxPageState::onExitLog()
{
    if (!attached())
        return;
    const TeamExitLog &log = *services_.exitLog;
    const QString accid = args_.account.accid;
    // Copies, so the cleanup below works from its own data while the table keeps its rows until
    // the very end.
    QList<ConversationSummary> retired;
    for (const ConversationRow &row : rows()) {
        if (log.blocksRow(*row, accid))
            retired.append(*row);
    }
    if (retired.isEmpty())
        return;
    ChatAlertStore &alerts = services_.alerts ? *services_.alerts : ChatAlertStore::instance();
    for (const ConversationSummary &row : std::as_const(retired)) {
        const QString teamId = row.peer.teamId.value_or(QString());
        if (!teamId.isEmpty())
            teamProfiles_.remove(teamId);
        dropUnreadHold(row, holds_);
        stickOverrides_.remove(row.id);
        muteOverrides_.remove(row.id);
        if (const std::optional<QString> key = hiddenConversationKeyOf(row)) {
            hiddenLastMuted_.remove(*key);
            hiddenMuteStamps_.remove(*key);
            if (args_.hidden)
                args_.hidden->unhideLocal(*key);
        }
        // The alert key is the IM conversation id where there is one, else the core id: a row with
        // id 42 and no IM id is forgotten as "core:42".
        alerts.forget(accid, row.nimConversationId && !row.nimConversationId->isEmpty()
                                 ? *row.nimConversationId
                                 : QStringLiteral("core:%1").arg(row.id));
        // Not awaited, so a slow server holds up neither the remaining rows nor the drop from the
        // table.
        deleteExitedConversation(args_.client, args_.account.token, args_.reads, row);
    }
    persistUnreadHolds();
    persistStickTops();
    // The same test as the scan above, so the rows that leave are the ones just cleaned up.
    table_->dropWhere([&log, accid](const ConversationSummary &row) { return log.blocksRow(row, accid); });
}

// The local and the server deletion are tried separately: a failure of the first is logged and the
// second still runs. A row without an IM id skips the first, and one whose id is not positive
// skips the second.
QCoro::Task<void> InboxPageState::deleteExitedConversation(std::shared_ptr<CoreClient> client, QString token,
                                                           ChatReadProvider *reads, ConversationSummary row)
{
    // Runs on its own after the list may be gone: it holds what it uses. The read port
    // belongs to the home and outlives every list.
    const QString nimId = row.nimConversationId.value_or(QString()).trimmed();
    const std::shared_ptr<NimReadPort> port = reads ? reads->readPort() : nullptr;
    if (!nimId.isEmpty() && port) {
        try {
            co_await port->deleteConversation(nimId, true);
        } catch (const std::exception &failure) {
            qDebug().noquote() << redact(QStringLiteral("退群清本地会话失败: ") + presentError(failure));
        }
    }
    if (row.id > 0 && client) {
        try {
            co_await client->deleteConversation(token, row.id);
        } catch (const std::exception &failure) {
            qDebug().noquote() << redact(QStringLiteral("退群清核服会话失败: ") + presentError(failure));
        }
    }
}

} // namespace orvane

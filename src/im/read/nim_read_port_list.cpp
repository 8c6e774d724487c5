/*
 * Builds the conversation list: the SDK's pages are read, mapped to rows and reconciled against
 * the joined teams, and the remaining rows are answered. On the way the dropped team conversations
 * are purged, the stale-team set is updated and ended teams are reported to the exit log. The rows
 * and attachments are mapped before the purge and kept to the end, because the exit notices draw
 * on them after the deletes. When the joined teams are unknown, the steps that would reopen,
 * unmark or report a team are skipped.
 */
#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "im/session/nim_conversation_ids.h"
#include "im/read/nim_conversation_mapping.h"
#include "im/read/nim_read_port_pages.h"
#include "im/read/nim_read_port_stale.h"
#include "im/read/nim_read_port_state.h"
#include "im/housekeeping/stale_purge_schedule.h"
#include "im/teams/team_exit_log.h"
#include "im/teams/team_reconcile.h"
#include "im/teams/team_reconcile_exit.h"
#include "im/teams/team_reconcile_joined.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_sdk.h"

#include <QHash>

namespace orvane {
namespace {

using ReadPortClues = QHash<QString, std::optional<NimAttachment>>;

// The mapped rows and, per IM id, the last message's attachment: evidence of how a team
// conversation ended, should its team turn out to be gone.
struct ReadPortMapped
{
    // In table order, including rows the reconciliation drops later: the exit notices still look
    // up their titles here.
    QList<ConversationSummary> rows;
    ReadPortClues clues;
};


// Conversations that do not map to a row leave no clue either. Should an id occur twice, both rows
// stay but the later attachment replaces the earlier one.
ReadPortMapped readPortMap(const QList<NimConversation> &table, const QString &selfAccid)
{
    ReadPortMapped mapped;
    for (const NimConversation &conversation : table) {
        const std::optional<ConversationSummary> row = conversationFromNim(nimConversationFieldsOf(conversation, selfAccid));
        if (!row)
            continue;
        mapped.rows.append(*row);
        const QString id = row->nimConversationId.value_or(QString());
        if (!id.isEmpty()) {
            mapped.clues.insert(id, conversation.lastMessage ? conversation.lastMessage->attachment
                                                             : std::optional<NimAttachment>());
        }
    }
    return mapped;
}

// Gives one notice for each purged id that yields a team id, resolving them one after another. The
// parameters are taken by value, so they live in the coroutine across its awaits.
QCoro::Task<QList<TeamExitNotice>> readPortExitNotices(nim_port::PortState state, QStringList purge, bool localOnly,
                                                       QString selfAccid, ReadPortMapped mapped)
{
    QList<TeamExitNotice> notices;
    // Goes from true to false at most once: a local-only listing starts without cloud probes, and
    // a blocked probe ends them for the ids that follow.
    bool allowCloud = !localOnly;
    for (const QString &id : purge) {
        const QString teamId = canonicalTeamId(id, selfAccid).value_or(QString());
        if (teamId.isEmpty())
            continue;
        const auto parsed = parseNimConversationId(id);
        // An id that does not parse is treated as a normal team.
        const NimTeamType teamType =
            parsed && parsed->type == kNimConversationSuperTeam ? NimTeamType::Super : NimTeamType::Normal;
        // Stays Ended when the resolution below throws, so the team still gets its notice.
        TeamExitKind kind = TeamExitKind::Ended;
        try {
            // Fetched again for each id, as the SDK may have closed during the previous await.
            NimSdk *sdk = &state->liveSdk();
            const ReconcileExitResolution resolved = co_await resolveReconcileExit(
                sdk, allowCloud, mapped.clues.value(id), id, selfAccid, teamId, teamType);
            kind = resolved.kind;
            if (resolved.cloudBlocked)
                allowCloud = false; // the service is refusing: spare it the remaining probes
        } catch (const std::exception &failure) {
            debugLog(QStringLiteral("reconcile exit skipped: ") + failureText(failure));
        }
        // Remains empty when no mapped row carries the id.
        QString name;
        for (const ConversationSummary &row : mapped.rows) {
            if (row.nimConversationId == id) {
                name = row.peer.title();
                break;
            }
        }
        notices.append(teamExitNoticeNow(teamId, kind, name, state->clock));
    }
    co_return notices;
}

QCoro::Task<QList<ConversationSummary>> readPortListConversations(nim_port::PortState state, bool localOnly,
                                                                  QString selfAccid)
{
    // Callables handed to a coroutine are named locals: GCC 12 may destroy a temporary of a
    // co_await expression twice.
    const NimConversationPageReader readPage = [state, localOnly](qint64 offset, int limit) {
        // The service is looked up for each page, so no reference is kept across the awaits
        // between pages.
        return state->capRead(localOnly, state->conversations(localOnly).getConversationList(offset, limit));
    };
    const QList<NimConversation> table = co_await readNimConversationPages(readPage);
    const ReadPortMapped mapped = readPortMap(table, selfAccid);

    const std::optional<JoinedTeamCounts> joined = co_await state->joined->confirmJoinedTeamMemberCounts(mapped.rows);
    const TeamConversationReconcile reconciled = reconcileTeamConversations(mapped.rows, joined, selfAccid);
    if (joined) {
        // A team the user was added to again while away shows again: its live join event
        // was never seen here.
        for (auto it = joined->cbegin(); it != joined->cend(); ++it) {
            if (state->exitLog.blocks(it.key())) {
                [[maybe_unused]] auto reopened = state->exitLog.reopen(it.key());
            }
        }
    }

    // The account is set before the marks are read or dropped below, so that they are those of
    // `selfAccid`.
    StaleTeamPurgeSchedule &schedule = state->schedule;
    co_await schedule.ensureAccount(selfAccid);
    if (joined) {
        // A team joined again loses its purge marks.
        for (const ConversationSummary &row : reconciled.remaining) {
            if (!row.peer.isTeam())
                continue;
            // A row can offer several candidate team ids, and the marks are dropped under each of
            // them.
            for (const QString &teamId : teamIdCandidates(row, selfAccid))
                schedule.forgetTeam(teamId);
        }
    }
    // Settled ids are left out here, which spares them the delete as well as another exit notice,
    // since both work from this list.
    QStringList purge;
    for (const QString &id : reconciled.droppedNimIds) {
        if (!staleNimSettled(schedule, id))
            purge.append(id);
    }
    const ConversationDelete remove = [state](QString id, bool onlyLocal) {
        return nim_port::deleteConversation(state, std::move(id), onlyLocal);
    };
    const std::function<void(QString)> log = [](QString line) { debugLog(line); };
    // Has the same signature as `remove`, which it wraps with the schedule's check before the
    // delete and its report after it.
    const ConversationDelete purgeOne = [state, remove, log](QString id, bool onlyLocal) {
        return purgeStaleConversation(&state->schedule, remove, log, std::move(id), onlyLocal);
    };
    co_await purgeStaleTeamConversationsLocalOnly(purgeOne, purge);

    // Takes the full rows beside the remaining ones: the teams found only in the former are the
    // stale candidates.
    co_await noteStaleTeamConversations(mapped.rows, joined, selfAccid, reconciled.remaining);

    // Without the joined teams a missing team proves nothing, so no exit is reported.
    if (joined && !purge.isEmpty()) {
        const QList<TeamExitNotice> notices = co_await readPortExitNotices(state, purge, localOnly, selfAccid, mapped);
        if (!notices.isEmpty()) {
            // The ledger takes its time (it may wait for an account bind); the list does not.
            [[maybe_unused]] auto noted = state->exitLog.noteEnded(notices, !localOnly);
        }
    }
    // Reached only by a listing that did not throw on the way, so a failed one leaves the mark as
    // it was.
    NimListReconcileMark::instance().note(joined.has_value());
    co_return reconciled.remaining;
}

} // namespace

namespace nim_port {

QCoro::Task<QList<ConversationSummary>> listConversations(PortState state, bool localOnly, QString selfAccid)
{
    return readPortListConversations(std::move(state), localOnly, std::move(selfAccid));
}

} // namespace nim_port
} // namespace orvane

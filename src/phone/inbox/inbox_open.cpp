// Opening a conversation from the list, and what the open chat page reports back.
#include "phone/inbox/inbox_state.h"

#include "contacts/person_name_book.h"
#include "core/api/core_client.h"
#include "core/records/person_names.h"
#include "core/transport/core_exception.h"
#include "core/transport/kick_hub.h"
#include "im/hidden/hidden_controller.h"
#include "im/hidden/hidden_keys.h"
#include "im/housekeeping/stale_purge_schedule.h"
#include "im/read/nim_conversation_mapping.h"
#include "im/session/nim_conversation_ids.h"
#include "im/stores/notify_runtime_books.h"
#include "im/teams/team_open_plan.h"
#include "im/teams/team_stale_controller.h"

#include <QPointer>

namespace orvane {

namespace {

// The team no longer exists: the row leaves and the chat page does not open.
struct DissolvedTeam
{
};

void dismissNotify(const std::optional<QString> &imId)
{
    const QString id = imId.value_or(QString()).trimmed();
    if (!id.isEmpty())
        resetNotifyFold(id);
}

} // namespace

QCoro::Task<void> InboxPageState::open(ConversationSummary row)
{
    QPointer<InboxPageState> self(this);
    if (isDeletedTeamPeer(row.peer)) {
        snack(QStringLiteral("群已删除"));
        co_return;
    }
    StaleTeamPurgeSchedule &purges = services_.purges ? *services_.purges : staleTeamPurge();
    if (purges.matchesConversation(row, args_.account.accid)) {
        co_await dropDissolved(row);
        co_return;
    }
    bool dissolved = false;
    ConversationSummary chatRow = row;
    try {
        chatRow = co_await conversationForChat(row);
    } catch (const DissolvedTeam &) {
        dissolved = true;
    }
    if (!self || !attached())
        co_return;
    if (dissolved) {
        co_await dropDissolved(row);
        co_return;
    }
    rememberOpenedPeerName(row, chatRow);
    if (!screen_.openChat)
        co_return;
    const qint64 id = row.id;
    co_await screen_.openChat(
        chatRow,
        [self](ConversationActivity activity) {
            if (self)
                self->onChatActivity(activity);
        },
        [self, id](QString, bool muted, bool stickTop) {
            if (self)
                self->onSessionFlags(id, muted, stickTop);
        });
    if (!self || !attached())
        co_return;
    clearUnreadLocal(row, chatRow);
    co_await reload();
}

QCoro::Task<ConversationSummary> InboxPageState::conversationForChat(ConversationSummary row)
{
    if (args_.offline || !args_.client)
        co_return row;
    QPointer<InboxPageState> self(this);
    const std::shared_ptr<CoreClient> client = args_.client;
    const QString token = args_.account.token;
    std::exception_ptr failure;
    try {
        if (row.peer.isTeam()) {
            const QString teamId = row.peer.teamId.value_or(QString()).trimmed();
            if (row.id > 0 || teamId.isEmpty())
                co_return row;
            const TeamOpenPlan plan = co_await planTeamOpen(
                [client, token, teamId] { return client->getTeam(token, teamId); }, conversationHasLocalTeam(row),
                *services_.timers);
            if (!self)
                co_return row;
            switch (plan.kind) {
            case TeamOpenKind::UseLocal: refreshOpenedTeam(row, teamId); co_return row;
            case TeamOpenKind::Dissolved: throw DissolvedTeam{};
            case TeamOpenKind::Ready:
                if (plan.team && plan.team->conversationId > 0)
                    co_return withCoreConversationId(row, plan.team->conversationId);
                co_return row;
            }
            co_return row;
        }
        const QString accid = row.peer.accid.trimmed();
        if (accid.isEmpty())
            co_return row;
        const ConversationSummary opened = co_await client->openConversation(token, accid);
        co_return withCoreConversationId(row, opened.id, opened.peer);
    } catch (const DissolvedTeam &) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    bool signOut = false;
    try {
        std::rethrow_exception(failure);
    } catch (const CoreException &core) {
        signOut = core.status() == 401 && !isSessionReplaced(core.code());
    } catch (...) {
    }
    if (signOut && self && args_.onUnauthorized)
        co_await args_.onUnauthorized();
    co_return row;
}

QCoro::Task<void> InboxPageState::refreshOpenedTeam(ConversationSummary row, QString teamId)
{
    QPointer<InboxPageState> self(this);
    const std::shared_ptr<CoreClient> client = args_.client;
    const QString token = args_.account.token;
    const TeamFetchResult result =
        co_await fetchTeamWithRetry([client, token, teamId] { return client->getTeam(token, teamId); }, *services_.timers);
    if (!self || !attached())
        co_return;
    const ConversationSummary current = rowMatching(row).value_or(row);
    if (correctTeamOpenAfterRefresh(result.error, conversationHasLocalTeam(current), result.team)
        == TeamOpenKind::Dissolved)
        co_await dropDissolved(current);
}

std::optional<ConversationSummary> InboxPageState::rowMatching(const ConversationSummary &row) const
{
    for (const ConversationRow &item : rows()) {
        if (sameConversationRow(*item, row.id, row.nimConversationId))
            return *item;
    }
    return std::nullopt;
}

QCoro::Task<void> InboxPageState::dropDissolved(ConversationSummary row)
{
    QPointer<InboxPageState> self(this);
    if (!attached())
        co_return;
    snack(QStringLiteral("该群已解散"));
    const QStringList ids = teamIdCandidates(row, args_.account.accid);
    if (!ids.isEmpty() && args_.staleTeams)
        co_await args_.staleTeams->addAll(ids);
    if (!self || !attached())
        co_return;
    QList<ConversationSummary> kept = conversationValues(rows());
    kept.removeIf([&row](const ConversationSummary &item) {
        return sameConversationRow(item, row.id, std::nullopt)
               || sameConversationRow(item, 0, row.nimConversationId);
    });
    commitRows(kept);
}

void InboxPageState::rememberOpenedPeerName(const ConversationSummary &row, const ConversationSummary &chatRow)
{
    if (row.peer.isTeam())
        return;
    const std::optional<QString> name = usablePersonLabel(chatRow.peer.nickname, chatRow.peer.accid);
    if (name)
        services_.names->offerNickname(chatRow.peer.accid, name);
    if (!attached() || !name)
        return;
    QList<ConversationSummary> current = conversationValues(rows());
    bool changedAny = false;
    for (ConversationSummary &item : current) {
        if (item.id == row.id && item.peer.nickname != name) {
            item.peer.nickname = name;
            changedAny = true;
        }
    }
    if (changedAny)
        commitRows(current);
}

void InboxPageState::clearUnreadLocal(const ConversationSummary &row, const ConversationSummary &chatRow)
{
    const std::optional<QString> imId = row.nimConversationId ? row.nimConversationId : chatRow.nimConversationId;
    rememberClear(row.id, row.lastAt, imId, unreadHoldPeerKey(row));
    rememberClear(chatRow.id, row.lastAt, chatRow.nimConversationId, unreadHoldPeerKey(chatRow));
    dismissNotify(imId);
    dismissNotify(chatRow.nimConversationId);
    if (!attached())
        return;
    commitRows(clearUnreadWhere(clearUnreadWhere(conversationValues(rows()), row.id, imId), chatRow.id,
                                chatRow.nimConversationId));
    emitUnreadSplit();
}

void InboxPageState::rememberClear(qint64 id, std::optional<Instant> at, std::optional<QString> imId,
                                   std::optional<QString> peerKey)
{
    rememberUnreadClear(holds_, id, at, imId, peerKey);
    persistUnreadHolds();
}

void InboxPageState::onChatActivity(const ConversationActivity &activity)
{
    if (!attached())
        return;
    std::optional<Instant> at = activity.lastAt;
    if (!at) {
        for (const ConversationRow &row : rows()) {
            if (sameConversationRow(*row, activity.conversationId, activity.nimConversationId)) {
                at = row->lastAt;
                break;
            }
        }
    }
    rememberClear(activity.conversationId, at, activity.nimConversationId, activity.peerKey);
    dismissNotify(activity.nimConversationId);
    QList<ConversationSummary> current = conversationValues(rows());
    for (ConversationSummary &row : current) {
        if (!sameConversationRow(row, activity.conversationId, std::nullopt)
            && !sameConversationRow(row, 0, activity.nimConversationId))
            continue;
        row.unread = 0;
        if (activity.lastBody)
            row.lastBody = activity.lastBody;
        if (activity.lastAt)
            row.lastAt = activity.lastAt;
    }
    commitRows(current);
    emitUnreadSplit();
}

void InboxPageState::onSessionFlags(qint64 conversationId, std::optional<bool> muted, std::optional<bool> stickTop)
{
    if (!attached())
        return;
    if (muted)
        muteOverrides_.insert(conversationId, *muted);
    if (stickTop)
        stickOverrides_.insert(conversationId, *stickTop);
    rebuild();
    if (stickTop)
        persistStickTops();
    if (muted && !*muted && args_.hidden) {
        std::optional<ConversationSummary> row;
        for (const ConversationRow &item : rows()) {
            if (item->id == conversationId) {
                row = *item;
                break;
            }
        }
        const std::optional<QString> key = row ? hiddenConversationKeyOf(*row) : std::nullopt;
        if (key && args_.hidden->contains(*key)) {
            hiddenMuteStamps_.remove(*key);
            QPointer<InboxPageState> self(this);
            [](QPointer<InboxPageState> self, QPointer<HiddenConversationController> hidden, QString key,
               ConversationSummary row) -> QCoro::Task<void> {
                const bool ok = hidden ? co_await hidden->unhideLocal(key) : false;
                if (ok || !self)
                    co_return;
                // The unhide did not hold: the conversation stays hidden, so it is muted again.
                try {
                    co_await self->setMuted(row, true);
                } catch (const std::exception &) {
                }
            }(self, args_.hidden, *key, *row);
        }
    }
    emitUnreadSplit();
}

void InboxPageState::openProfile(const ConversationSummary &row)
{
    if (row.peer.isTeam() || row.peer.accid.trimmed().isEmpty() || !screen_.openProfile)
        return;
    screen_.openProfile(row);
}

} // namespace orvane

/*
 * Holds the joined teams, the search text and the loading and error marks behind the directory
 * page, and opens a team's conversation. reload can sign in again first, then replaces the list or
 * records the failure; open works out the conversation and emits enterChat, or snack when that
 * fails. Both are coroutines that hold a guarded pointer to the state and stop if it is destroyed
 * during a wait.
 */
#include "teams/directory/team_directory_state.h"

#include "core/api/core_client.h"
#include "core/transport/errors.h"
#include "friends/friend_attempt.h"
#include "im/session/nim_session_support.h"
#include "im/teams/team_events.h"

#include <QPointer>

namespace orvane {
namespace {

// The co_return is never reached, but it makes this a coroutine: the StateError is kept in the
// task and comes out where the task is awaited, as with a real load that fails.
QCoro::Task<QList<TeamDirectoryEntry>> noTeamDirectory()
{
    throw StateError(kNimOutageText);
    co_return {};
}

PeerInfo teamPeer(const QString &teamId, const QString &name, int memberCount, const std::optional<QString> &avatar)
{
    PeerInfo peer;
    peer.convType = QStringLiteral("team");
    peer.teamId = teamId;
    peer.name = name;
    peer.memberCount = memberCount;
    peer.avatarUrl = avatar;
    peer.banStatus = 0;
    peer.frozen = false;
    return peer;
}

} // namespace

// The defaults are filled in before the body runs, so teamEvents is already set here when there is
// a session to take it from.
TeamDirectoryState::TeamDirectoryState(TeamDirectoryInputs inputs, QObject *parent)
    : QObject(parent), inputs_(withTeamDirectoryDefaults(std::move(inputs)))
{
    // An event reloads without signing in again.
    if (inputs_.teamEvents) {
        // The connection goes with this state, so an event after the page closed does nothing.
        connect(inputs_.teamEvents, &TeamEventSource::events, this, [this] { reload(false); });
    }
}

void TeamDirectoryState::setQuery(const QString &query)
{
    if (query_ == query)
        return;
    query_ = query;
    Q_EMIT changed();
}

TeamDirectoryState::Body TeamDirectoryState::body() const
{
    // A reload over a shown list keeps the list: a team event must not blank the page.
    if (loading_ && entries_.isEmpty())
        return Body::loading;
    // A failed reload over a list that is already there keeps showing that list, not the error.
    if (error_ && entries_.isEmpty())
        return Body::failed;
    return shown().isEmpty() ? Body::empty : Body::list;
}

QString TeamDirectoryState::emptyText() const
{
    return query_.trimmed().isEmpty() ? QStringLiteral("还没有群聊") : QStringLiteral("没有匹配的群聊");
}

std::optional<QString> TeamDirectoryState::lookupId() const
{
    if (!looksLikeTeamId(query_))
        return std::nullopt;
    return query_.trimmed();
}

QCoro::Task<void> TeamDirectoryState::reload(bool healLogin)
{
    QPointer<TeamDirectoryState> self(this);
    loading_ = true;
    error_.reset();
    Q_EMIT changed();
    // A copy in the coroutine frame, so that the callables and the client outlive the waits even
    // if the state is destroyed.
    const TeamDirectoryInputs inputs = inputs_;
    if (healLogin && inputs.signInAgain) {
        // The listing below tells whether it helped.
        co_await friendAttempt([&] { return inputs.signInAgain(); });
        if (!self)
            co_return;
    }
    auto load = co_await friendAttempt([&] {
        return inputs.loadTeams ? inputs.loadTeams(inputs.screens.session.token, inputs.screens.client)
                                : noTeamDirectory();
    });
    if (!self)
        co_return;
    // entries_ is left alone on failure, which is what lets body() go on showing the earlier list.
    if (load.failure) {
        // Remembers whether the failure was a token outage, the case that signing in again is for;
        // a load that succeeds clears it.
        self->healLogin_ = isNimTokenOutage(load.failure);
        self->error_ = presentNimOutage(load.failure);
    } else {
        self->entries_ = std::move(load.value);
        self->healLogin_ = false;
    }
    self->loading_ = false;
    Q_EMIT self->changed();
}

QCoro::Task<void> TeamDirectoryState::open(TeamDirectoryEntry entry)
{
    // One opening at a time: a second tap during the wait is dropped, so a double tap does not
    // open two chats.
    if (opening_)
        co_return;
    QPointer<TeamDirectoryState> self(this);
    opening_ = true;
    const TeamDirectoryInputs inputs = inputs_;
    std::exception_ptr failure;
    std::optional<ConversationSummary> conversation;
    try {
        qint64 conversationId = entry.conversationId;
        std::optional<PeerInfo> peer;
        // An entry without a positive conversation id needs the server's record of the team. The
        // peer is then built from that record and, further down, preferred to the listing's own
        // name, count and picture.
        if (conversationId <= 0) {
            const TeamProfile team = co_await inputs.screens.client->getTeam(inputs.screens.session.token, entry.teamId);
            conversationId = team.conversationId;
            const int members = team.memberCount > 0 ? team.memberCount : int(team.members.size());
            peer = teamPeer(team.teamId.isEmpty() ? entry.teamId : team.teamId, team.name, members, team.avatarUrl);
        }
        // The server's record may have no conversation either; the error thrown here ends up in
        // the snack below.
        if (conversationId < 1)
            throw StateError(kNoConversation);
        std::optional<QString> nimId;
        if (inputs.nimConversationId)
            nimId = co_await inputs.nimConversationId(entry.teamId, entry.conversationType);
        ConversationSummary row;
        row.id = conversationId;
        row.peer = peer ? *peer : teamPeer(entry.teamId, entry.name, entry.memberCount, entry.avatarUrl);
        row.unread = 0;
        row.muted = false;
        row.stickTop = false;
        row.nimConversationId = nimId;
        conversation = std::move(row);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared before either signal goes out, so a slot that calls open again is not turned away.
    self->opening_ = false;
    if (failure) {
        Q_EMIT self->snack(presentNimOutage(failure));
        co_return;
    }
    Q_EMIT self->enterChat(*conversation);
}

} // namespace orvane

#include "moc_team_directory_state.cpp"

/*
 * Reads the account's teams page by page and derives from them what the picker shows. Teams,
 * search text and last error are the only inputs besides the loading flag: shown, body and
 * emptyText are worked out anew on each call, and changed tells listeners to ask again.
 * Overlapping loads are told apart by a generation counter.
 */
#include "teams/team_picker_state.h"

#include "core/api/core_client.h"
#include "core/transport/core_failures.h"
#include "friends/friend_attempt.h"

#include <QPointer>

namespace orvane {

QCoro::Task<QList<JoinedTeamItem>> readPickerTeams(std::shared_ptr<CoreClient> client, QString token, QString accid)
{
    QList<JoinedTeamItem> all;
    QString pageToken;
    // With full pages, 250 teams take three reads; the limit of 20 pages ends the read at 2000
    // teams even if the server reports more.
    for (int page = 0; page < TeamPickerState::kMaxPages; ++page) {
        const JoinedTeamPage read = co_await client->joinedTeams(token, accid, pageToken, TeamPickerState::kPageSize);
        all.append(read.items);
        // The first request is the one sent with an empty token, so continuing with an empty token
        // would ask for the beginning again.
        if (!read.hasMore || read.nextToken.value_or(QString()).isEmpty())
            break;
        pageToken = *read.nextToken;
    }
    co_return all;
}

TeamPickerState::TeamPickerState(TeamPickerArgs args, QObject *parent) : QObject(parent), args_(std::move(args)) {}

QCoro::Task<void> TeamPickerState::load()
{
    // The state may be destroyed during the wait. Everything after it therefore goes through this
    // guarded pointer, and members are touched only once the check has passed.
    QPointer<TeamPickerState> self(this);
    const quint64 generation = ++generation_;
    loading_ = true;
    error_.reset();
    Q_EMIT changed();
    auto read = co_await friendAttempt(
        [&] { return readPickerTeams(args_.client, args_.session.token, args_.session.accid); });
    // If load is called twice, the counter goes from 1 to 2 and the first answer, still carrying
    // 1, is dropped. The loading flag is left for the newer load to clear.
    if (!self || self->generation_ != generation)
        co_return;
    // A failed read keeps the teams an earlier read gave.
    if (read.failure)
        self->error_ = presentError(read.failure);
    else
        self->teams_ = std::move(read.value);
    self->loading_ = false;
    Q_EMIT self->changed();
}

void TeamPickerState::setSearch(const QString &text)
{
    if (text == search_)
        return;
    search_ = text;
    Q_EMIT changed();
}

QList<JoinedTeamItem> TeamPickerState::shown() const
{
    const QString needle = search_.trimmed().toLower();
    if (needle.isEmpty())
        return teams_;
    QList<JoinedTeamItem> shown;
    for (const JoinedTeamItem &team : teams_) {
        if (team.name.toLower().contains(needle) || team.teamId.toLower().contains(needle))
            shown.append(team);
    }
    return shown;
}

std::optional<JoinedTeamItem> TeamPickerState::team(const QString &teamId) const
{
    for (const JoinedTeamItem &team : teams_) {
        if (team.teamId == teamId)
            return team;
    }
    return std::nullopt;
}

TeamPickerState::Body TeamPickerState::body() const
{
    if (loading_)
        return Body::loading;
    // A failure takes over the view only when there are no teams at all. After a failed reload the
    // earlier teams stay usable, and the error remains readable through error.
    if (error_ && teams_.isEmpty())
        return Body::failed;
    return shown().isEmpty() ? Body::empty : Body::list;
}

QString TeamPickerState::emptyText() const
{
    return search_.trimmed().isEmpty() ? QStringLiteral("没有可发送的群") : QStringLiteral("没有匹配的群");
}

} // namespace orvane

#include "moc_team_picker_state.cpp"

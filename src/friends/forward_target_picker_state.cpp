/*
 * Loads friends and teams as two coroutines that keep their own failures, joins them and announces
 * the outcome through changed(). load() stores the lists unfiltered; catalog() filters them anew
 * on each call with the exclusions, the user's own accid and the search, so typing needs no
 * reload. bodyFor() turns the loading flag, that catalog and the error into the one pane to show.
 * The choice stands apart from the search: it stays while its row is filtered away, and a finished
 * load drops it when the full catalog lacks it.
 */
#include "friends/forward_target_picker_state.h"

#include "core/transport/core_failures.h"

#include <QPointer>

namespace orvane {
namespace {

// The outcome of one part. A default one, with no items and no failure, means "nothing there",
// which differs from "could not be loaded".
template<typename T>
struct ForwardPart
{
    QList<T> items;
    std::exception_ptr failure;
};

// Each part catches its own failure, so one failing never cuts the other short.
QCoro::Task<ForwardPart<FriendInfo>> forwardFriendsPart(std::shared_ptr<CoreClient> client, SessionInfo session)
{
    ForwardPart<FriendInfo> part;
    try {
        part.items = co_await loadForwardFriends(std::move(client), std::move(session));
    } catch (...) {
        part.failure = std::current_exception();
    }
    co_return part;
}

QCoro::Task<ForwardPart<TeamDirectoryEntry>> forwardTeamsPart(QString token, std::shared_ptr<CoreClient> client,
                                                              NimSdk *sdk, bool friendsOnly)
{
    ForwardPart<TeamDirectoryEntry> part;
    // The default part carries no failure, so this mode never raises the teams notice.
    if (friendsOnly)
        co_return part;
    try {
        part.items = co_await loadForwardTeams(std::move(token), std::move(client), sdk);
    } catch (...) {
        part.failure = std::current_exception();
    }
    co_return part;
}

} // namespace

ForwardTargetPickerState::ForwardTargetPickerState(ForwardPickerArgs args, QObject *parent)
    : QObject(parent), args_(std::move(args))
{
}

QCoro::Task<void> ForwardTargetPickerState::load()
{
    QPointer<ForwardTargetPickerState> self(this);
    // Two overlapping loads take 1 and 2: when the first resumes it finds 2, and leaves loading_
    // and the lists to the second.
    const quint64 generation = ++generation_;
    loading_ = true;
    error_.reset();
    friendsNotice_.reset();
    teamsNotice_.reset();
    Q_EMIT changed();
    // Both start before either is awaited, so they run side by side.
    auto friendsLoad = forwardFriendsPart(args_.client, args_.session);
    auto teamsLoad = forwardTeamsPart(args_.session.token, args_.client, args_.sdk, args_.friendsOnly);
    // Results stay in locals until both parts have ended, since the object may be gone after
    // either await.
    ForwardPart<FriendInfo> friends = co_await friendsLoad;
    ForwardPart<TeamDirectoryEntry> teams = co_await teamsLoad;
    if (!self || self->generation_ != generation)
        co_return;
    // A failed part has no items, so a failed reload empties that side instead of keeping the
    // earlier rows.
    self->friends_ = std::move(friends.items);
    self->teams_ = std::move(teams.items);
    self->loading_ = false;
    if (friends.failure)
        self->friendsNotice_ = kFriendsNotice;
    if (teams.failure)
        self->teamsNotice_ = kTeamsNotice;
    // Filtered with an empty search, so the error and the choice are judged by all selectable
    // rows, not by those matching the typed text.
    const ForwardCatalog all = visibleForwardCatalog(self->args_.excludeAccid.value_or(QString()),
                                                     self->args_.excludeTeamId.value_or(QString()), self->friends_,
                                                     QString(), self->args_.session.accid, self->teams_);
    // With friends failed but three teams selectable, only the notice is set. When both failed,
    // the friends' failure gives the text.
    if (all.isEmpty() && (friends.failure || teams.failure))
        self->error_ = presentError(friends.failure ? friends.failure : teams.failure);
    if (self->chosen_) {
        bool kept = false;
        if (self->chosen_->contact) {
            for (const FriendInfo &person : all.friends)
                kept = kept || person.accid == self->chosen_->contact->accid;
        } else if (self->chosen_->team) {
            for (const TeamDirectoryEntry &team : all.teams)
                kept = kept || team.teamId == self->chosen_->team->teamId;
        }
        if (!kept)
            self->chosen_.reset();
    }
    Q_EMIT self->changed();
}

void ForwardTargetPickerState::setSearch(const QString &text)
{
    if (text == search_)
        return;
    search_ = text;
    Q_EMIT changed();
}

ForwardCatalog ForwardTargetPickerState::catalog() const
{
    return visibleForwardCatalog(args_.excludeAccid.value_or(QString()), args_.excludeTeamId.value_or(QString()),
                                 friends_, search_, args_.session.accid, teams_);
}

void ForwardTargetPickerState::click(const ForwardTarget &target)
{
    if (chosen_ && chosen_->sameAs(target))
        chosen_.reset();
    else
        chosen_ = target;
    Q_EMIT changed();
}

ForwardTargetPickerState::Body ForwardTargetPickerState::body() const
{
    return bodyFor(catalog());
}

// The order matters: loading hides even a filled list, and rows win over an error. With an error
// set, typing "ab" gives empty, while blanks alone still give failed.
ForwardTargetPickerState::Body ForwardTargetPickerState::bodyFor(const ForwardCatalog &shown) const
{
    if (loading_)
        return Body::loading;
    if (!shown.isEmpty())
        return Body::list;
    if (error_ && search_.trimmed().isEmpty())
        return Body::failed;
    return Body::empty;
}

QString ForwardTargetPickerState::title() const
{
    return args_.friendsOnly ? QStringLiteral("选择联络人") : QStringLiteral("转发到");
}

QString ForwardTargetPickerState::emptyText() const
{
    if (!search_.trimmed().isEmpty())
        return args_.friendsOnly ? QStringLiteral("没有匹配的联络人") : QStringLiteral("没有匹配的联络人或群");
    return args_.friendsOnly ? QStringLiteral("没有可以发起单聊的联络人") : QStringLiteral("没有可以转发到的联络人或群");
}

} // namespace orvane

#include "moc_forward_target_picker_state.cpp"

/*
 * Holds what the friend picker knows: the friends read, the search text, the ticks and the state
 * of the load. load() gathers the friends page by page, and shown(), picked() and body() are
 * worked out from these fields on each call, so nothing derived can go stale. Changes are
 * announced with `changed`, after which the page reads everything again.
 */
#include "friends/friend_picker_state.h"

#include "core/api/core_client.h"
#include "friends/friend_attempt.h"
#include "friends/friend_failure_text.h"

#include <QPointer>

namespace orvane {

// Reads pages one after another until the server has no more, up to kMaxPages. The arguments are
// taken by value because the coroutine outlives the call that started it.
QCoro::Task<QList<FriendInfo>> readPickerFriends(std::shared_ptr<CoreClient> client, QString token,
                                                 QString collation)
{
    QList<FriendInfo> all;
    QString pageToken;
    for (int page = 0; page < FriendPickerState::kMaxPages; ++page) {
        const FriendListPage read = co_await client->friendsList(token, FriendPickerState::kPageSize, pageToken, collation);
        all.append(read.items);
        // An empty token must end the loop even if more is promised: the first request is the one
        // sent with an empty token, so going on would read that page again.
        if (!read.hasMore || read.nextToken.value_or(QString()).isEmpty())
            break;
        pageToken = *read.nextToken;
    }
    co_return all;
}

FriendPickerState::FriendPickerState(FriendPickerArgs args, QObject *parent) : QObject(parent), args_(std::move(args)) {}

QCoro::Task<void> FriendPickerState::load()
{
    QPointer<FriendPickerState> self(this);
    // Numbers this load so that only the latest one may report. If a second load starts while the
    // first waits, the first resumes with 1 against 2 and drops its result.
    const quint64 generation = ++generation_;
    loading_ = true;
    error_.reset();
    Q_EMIT changed();
    auto read = co_await friendAttempt(
        [&] { return readPickerFriends(args_.client, args_.session.token, args_.collation); });
    // The object may have been destroyed during the wait, so `self` is tested before any member is
    // touched.
    if (!self || self->generation_ != generation)
        co_return;
    // A failed read keeps the friends an earlier read gave.
    if (read.failure)
        self->error_ = friendFailureText(read.failure, kLoadFailed);
    else
        self->friends_ = std::move(read.value);
    self->loading_ = false;
    Q_EMIT self->changed();
}

void FriendPickerState::setSearch(const QString &text)
{
    if (text == search_)
        return;
    search_ = text;
    Q_EMIT changed();
}

// Single pick answers with the friend and changes nothing; an unknown or excluded account gives
// none. Multi pick toggles the tick and gives none.
std::optional<QList<FriendInfo>> FriendPickerState::click(const QString &accid)
{
    if (args_.singlePick) {
        for (const FriendInfo &person : std::as_const(friends_)) {
            if (person.accid == accid && !args_.excluded.contains(accid))
                return QList<FriendInfo>{person};
        }
        return std::nullopt;
    }
    // remove() tells whether the account was ticked, so one click ticks it and the next unticks
    // it.
    if (!selected_.remove(accid))
        selected_.insert(accid);
    Q_EMIT changed();
    return std::nullopt;
}

QString FriendPickerState::confirmLabel() const
{
    return selected_.isEmpty() ? QStringLiteral("确定") : QStringLiteral("确定(%1)").arg(selected_.size());
}

// Follows the order of the friends list, not of the clicks: ticking C and then A gives A, C. The
// search plays no part, so ticked friends it hides are still included, and an account listed twice
// is taken once.
QList<FriendInfo> FriendPickerState::picked() const
{
    QList<FriendInfo> picked;
    QSet<QString> taken;
    for (const FriendInfo &person : friends_) {
        if (selected_.contains(person.accid) && !args_.excluded.contains(person.accid) && !taken.contains(person.accid)) {
            taken.insert(person.accid);
            picked.append(person);
        }
    }
    return picked;
}

QList<FriendInfo> FriendPickerState::shown() const
{
    // Trimmed and lowercased, so " An " finds "Joanna"; the account id is searched as well as the
    // display name.
    const QString needle = search_.trimmed().toLower();
    QList<FriendInfo> shown;
    for (const FriendInfo &person : friends_) {
        if (args_.excluded.contains(person.accid))
            continue;
        if (!needle.isEmpty() && !person.displayName().toLower().contains(needle) &&
            !person.accid.toLower().contains(needle))
            continue;
        shown.append(person);
    }
    return shown;
}

FriendPickerState::Body FriendPickerState::body() const
{
    if (loading_)
        return Body::loading;
    // A failed reload shows the failure only when there are no friends to fall back on; otherwise
    // the earlier ones stay on view.
    if (error_ && friends_.isEmpty())
        return Body::failed;
    return shown().isEmpty() ? Body::empty : Body::list;
}

QString FriendPickerState::emptyText() const
{
    // Uses the same trimming as shown(), so a search of spaces alone counts as no search.
    return search_.trimmed().isEmpty() ? QStringLiteral("没有可添加的好友") : QStringLiteral("没有匹配的好友");
}

} // namespace orvane

#include "moc_friend_picker_state.cpp"

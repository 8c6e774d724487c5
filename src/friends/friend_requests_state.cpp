/*
 * Loads the received friend requests through the core client and keeps them as state that a page
 * can draw. Each load empties the list, awaits the reply, sorts it, announces the change and then
 * reports the pending ids to the mark-read callback. An answer marks its request as in flight,
 * sends the accept or reject, runs a full load and only then frees the request. Since the object
 * may be destroyed during an await, resumed code goes through a guarded pointer.
 */
#include "friends/friend_requests_state.h"

#include "contacts/friend_request_rules.h"
#include "contacts/friends_badge.h"
#include "core/api/core_client.h"
#include "friends/friend_attempt.h"
#include "friends/friendly_error.h"

#include <QPointer>
#include <QRegularExpression>
#include <algorithm>

namespace orvane {
namespace {

const QString kPending = QStringLiteral("pending");

} // namespace

bool isOvixPeerAccid(const QString &accid)
{
    // The test runs on a trimmed copy, so " ab12 " passes while "a" and "ab_1" fail. A caller that
    // goes on to use the id has to trim it itself.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]{2,64}$"));
    return pattern.match(accid.trimmed()).hasMatch();
}

FriendRequestsMarkRead friendsBadgeMarkRead(FriendsBadge &badge, std::shared_ptr<CoreClient> client, QString token)
{
    return [badge = QPointer<FriendsBadge>(&badge), client = std::move(client),
            token = std::move(token)](const QList<qint64> &pendingIds) {
        // The closure may outlive the badge, so it holds a guarded pointer and does nothing once
        // the badge is gone.
        if (!badge)
            return;
        badge->markReadIds(pendingIds);
        badge->refreshWith(client, token);
    };
}

FriendRequestsState::FriendRequestsState(std::shared_ptr<CoreClient> client, SessionInfo session,
                                         FriendRequestsMarkRead markRead, const Clock *clock, QObject *parent)
    : QObject(parent), client_(std::move(client)), session_(std::move(session)), markRead_(std::move(markRead)),
      clock_(clock ? *clock : systemClock())
{
    // The members are read here because the parameters of the same names have already been moved
    // from.
    if (!markRead_)
        markRead_ = friendsBadgeMarkRead(FriendsBadge::instance(), client_, session_.token);
}

QCoro::Task<void> FriendRequestsState::load()
{
    QPointer<FriendRequestsState> self(this);
    // Each load takes a new number. If load 1 is still waiting when load 2 starts, it resumes with
    // 1 against 2 and leaves the list and the loading flag to load 2.
    const quint64 generation = ++generation_;
    loading_ = true;
    error_.reset();
    items_.clear();
    Q_EMIT changed();
    // The frame keeps the client: the page may go while the call runs.
    const std::shared_ptr<CoreClient> client = client_;
    const QString token = session_.token;
    auto read = co_await friendAttempt(
        [&] { return client->friendRequestsList(token, QStringLiteral("in"), kPageSize, QString()); });
    if (!self || self->generation_ != generation)
        co_return;
    self->loading_ = false;
    if (read.failure) {
        self->error_ = friendlyError(read.failure);
        Q_EMIT self->changed();
        co_return;
    }
    QList<FriendRequestItem> items = std::move(read.value.items);
    // Stable, so requests that compare equal keep the order of the reply.
    std::stable_sort(items.begin(), items.end(), compareFriendRequestsNewestFirst);
    self->items_ = std::move(items);
    Q_EMIT self->changed();
    QList<qint64> pending;
    for (const FriendRequestItem &item : std::as_const(self->items_))
        if (item.status == kPending)
            pending.append(item.id);
    // A copy: whoever is told may close the page.
    const FriendRequestsMarkRead markRead = self->markRead_;
    markRead(pending);
}

QCoro::Task<void> FriendRequestsState::answer(qint64 id, bool accept)
{
    if (answering_.contains(id))
        co_return;
    QPointer<FriendRequestsState> self(this);
    // The stored value is the direction of the answer, which lets the page tell an accept in
    // flight from a reject.
    answering_.insert(id, accept);
    Q_EMIT changed();
    const std::shared_ptr<CoreClient> client = client_;
    const QString token = session_.token;
    const auto answered = co_await friendAttempt([&] {
        return accept ? client->friendRequestAccept(token, id) : client->friendRequestReject(token, id);
    });
    if (!self)
        co_return;
    if (answered.failure) {
        self->answering_.remove(id);
        Q_EMIT self->changed();
        Q_EMIT self->snack(friendlyError(answered.failure));
        co_return;
    }
    // The request stays marked during the reload, so it can't be answered again from a stale row.
    // A failed reload sets the error, yet the answer itself is still confirmed below.
    co_await self->load();
    if (!self)
        co_return;
    self->answering_.remove(id);
    Q_EMIT self->changed();
    Q_EMIT self->snack(accept ? kAccepted : kRejected);
}

QList<FriendRequestTimeSection> FriendRequestsState::sections() const
{
    return groupFriendRequests(items_, clock_.nowMicros());
}

std::optional<FriendRequestItem> FriendRequestsState::banner() const
{
    // The list is sorted newest first, so the first pending item is the newest.
    for (const FriendRequestItem &item : items_)
        if (item.status == kPending)
            return item;
    return std::nullopt;
}

} // namespace orvane

#include "moc_friend_requests_state.cpp"

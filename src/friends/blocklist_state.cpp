/*
 * Reads the user's blocked accounts page by page and removes single ones, announcing progress
 * through changed() and failures through error() or snack(). A reload raises the generation, so a
 * page still on its way for the older list is dropped when it arrives. Each call copies what it
 * needs before it waits and then checks that the object still exists. A removal ignores the
 * generation, as it drops the account by id from whichever list is held by then.
 */
#include "friends/blocklist_state.h"

#include "core/api/core_client.h"
#include "core/base/debug_log.h"
#include "friends/friend_attempt.h"
#include "friends/friend_failure_text.h"
#include "imsdk/nim_user_service.h"

namespace orvane {

QString blockedContactName(const BlockedContact &contact)
{
    // A missing nickname is treated as an empty one, so none, "" and "  " all give the fallback.
    const QString name = contact.nickname.value_or(QString()).trimmed();
    return name.isEmpty() ? QStringLiteral("用户") : name;
}

BlocklistState::BlocklistState(std::shared_ptr<CoreClient> client, SessionInfo session,
                               QPointer<NimUserService> events, QObject *parent)
    : QObject(parent), client_(std::move(client)), session_(std::move(session))
{
    follow(events.data());
}

void BlocklistState::follow(NimUserService *events)
{
    if (!events) {
        debugLog(QStringLiteral("block events unavailable: no IM session"));
        return;
    }
    // Whatever changed, the server's list is the one to show; the links end with this object.
    connect(events, &NimUserService::blockListAdded, this, [this] { reload(); });
    // Either event starts over at the first page; pages read further down have to be read again.
    connect(events, &NimUserService::blockListRemoved, this, [this] { reload(); });
}

BlocklistState::Footer BlocklistState::footer() const
{
    if (!nextToken_)
        return Footer::none;
    // A failure shows only while no call runs. retryMore() clears the flag, so the row turns back
    // to loading as soon as the retry starts.
    return moreFailed_ && !loadingMore_ ? Footer::retry : Footer::loading;
}

void BlocklistState::takePage(const BlocksPage &page)
{
    // This only appends: reload() clears the items first, while loadMore() builds on those already
    // there.
    items_.append(page.items);
    // A page that says there is more but names no next one ends the list all the same.
    nextToken_.reset();
    if (page.hasMore && page.nextToken && !page.nextToken->isEmpty())
        nextToken_ = page.nextToken;
}

QCoro::Task<void> BlocklistState::reload()
{
    QPointer<BlocklistState> self(this);
    // Raised before the wait, so of two overlapping reloads only the newer one may store its
    // answer.
    const quint64 generation = ++generation_;
    loading_ = true;
    error_.reset();
    // A page read overtaken by this reload returns early without clearing its flag. Left set, the
    // flag would keep loadMore() from ever running again.
    loadingMore_ = false;
    moreFailed_ = false;
    Q_EMIT changed();
    // The frame keeps the client: the page may go while the call runs.
    const std::shared_ptr<CoreClient> client = client_;
    const QString token = session_.token;
    const auto read = co_await friendAttempt([&] { return client->blocksList(token, kPageSize, QString()); });
    // `self` is tested first, because the generation can only be read from a living object.
    if (!self || self->generation_ != generation)
        co_return;
    self->loading_ = false;
    if (read.failure) {
        // The old items and token stay as they are behind the error; only a successful read
        // replaces them.
        self->error_ = friendFailureText(read.failure, kLoadFailed);
    } else {
        self->items_.clear();
        self->takePage(read.value);
    }
    Q_EMIT self->changed();
}

QCoro::Task<void> BlocklistState::loadMore()
{
    // The footer check may call this repeatedly, so each state in which a call would be a
    // duplicate or has no page to ask for is turned away here.
    if (!nextToken_ || loadingMore_ || moreFailed_ || loading_)
        co_return;
    QPointer<BlocklistState> self(this);
    // Noted but not raised: another page belongs to the same list, and only a reload makes it
    // outdated.
    const quint64 generation = generation_;
    loadingMore_ = true;
    Q_EMIT changed();
    const std::shared_ptr<CoreClient> client = client_;
    const QString token = session_.token;
    // Copied into the frame, since a reload can reset nextToken_ while the call runs.
    const QString pageToken = *nextToken_;
    const auto read = co_await friendAttempt([&] { return client->blocksList(token, kPageSize, pageToken); });
    if (!self || self->generation_ != generation)
        co_return;
    self->loadingMore_ = false;
    if (read.failure) {
        // The token stays: "重试" asks for the same page.
        self->moreFailed_ = true;
        Q_EMIT self->changed();
        Q_EMIT self->snack(friendFailureText(read.failure, kMoreFailed));
        co_return;
    }
    self->takePage(read.value);
    Q_EMIT self->changed();
}

QCoro::Task<void> BlocklistState::retryMore()
{
    // loadMore() refuses to run while this flag is set, so it has to be cleared first.
    moreFailed_ = false;
    co_await loadMore();
}

QCoro::Task<void> BlocklistState::unblock(QString accid)
{
    if (accid.isEmpty() || removing_.contains(accid))
        co_return;
    QPointer<BlocklistState> self(this);
    // Marked before the wait, so a second tap on the same account returns above while other
    // accounts can still be removed.
    removing_.insert(accid);
    Q_EMIT changed();
    const std::shared_ptr<CoreClient> client = client_;
    const QString token = session_.token;
    const auto removed = co_await friendAttempt([&] { return client->blockRemove(accid, token); });
    // No generation check here: returning early after a reload would leave the account in
    // removing_, its button busy and further tries refused.
    if (!self)
        co_return;
    self->removing_.remove(accid);
    if (removed.failure) {
        Q_EMIT self->changed();
        Q_EMIT self->snack(friendFailureText(removed.failure, kRemoveFailed));
        co_return;
    }
    // A reload may have dropped the account already; then this removes nothing.
    self->items_.removeIf([&accid](const BlockedContact &item) { return item.accid == accid; });
    Q_EMIT self->changed();
    Q_EMIT self->snack(kRemoved);
}

} // namespace orvane

#include "moc_blocklist_state.cpp"

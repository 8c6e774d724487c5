/*
 * Holds the state of the moments list with its detail and compose screens, and runs the server
 * calls as coroutines that update it and emit changed(). Coroutines that touch the feed after a
 * wait first check a QPointer, since the feed may be gone by then. A generation counter, raised by
 * reload(), lets list pages from before a newer reload be dropped. Likes appear at once and are
 * rolled back on failure, while a deletion waits for the server.
 */
#include "desktop/panes/moments/dsk_moments_feed.h"

#include "core/api/core_client.h"
#include "desktop/panes/moments/dsk_moment_rules.h"
#include "social/moments_comment_badge.h"

#include <QPointer>

namespace orvane {

QString dskMomentsScopeQuery(DskMomentsScope scope)
{
    return scope == DskMomentsScope::own ? QStringLiteral("self") : QStringLiteral("friends");
}

DskMomentsFeed::DskMomentsFeed(DskMomentsScope scope, DskMomentsBoard board, QObject *parent)
    : QObject(parent), scope_(scope), board_(std::move(board))
{
    // A provisional name from the account id, so a like can be shown before loadViewer() has the
    // profile.
    if (hasBoard())
        viewerName_ = momentViewerName(board_.session.accid);
}

void DskMomentsFeed::start()
{
    if (!hasBoard())
        return;
    loading_ = true;
    // QCoro tasks run at once up to their first suspension, so neither request waits for the other
    // to finish.
    reload();
    loadViewer();
}

void DskMomentsFeed::setInputs(DskMomentsScope scope, DskMomentsBoard board)
{
    // Both comparisons need the old values and must come before the assignments below.
    const bool appeared = !hasBoard() && board.client;
    const bool rescoped = scope != scope_;
    scope_ = scope;
    board_ = std::move(board);
    // A board that changes in other ways, such as a new token, is stored for later calls without
    // dropping the list.
    if (!appeared && !rescoped)
        return;
    if (appeared) {
        viewerName_ = momentViewerName(board_.session.accid);
        loadViewer();
    }
    screen_ = Screen::feed;
    selectedId_.reset();
    selectedMoment_.reset();
    // An empty list makes reload() show the loading state rather than a refresh, and sends a
    // failure to errorText_.
    items_.clear();
    nextCursor_.reset();
    errorText_.reset();
    Q_EMIT changed();
    if (hasBoard())
        reload();
}

QCoro::Task<void> DskMomentsFeed::reload()
{
    if (!hasBoard())
        co_return;
    QPointer<DskMomentsFeed> self(this);
    // Outdates requests still in flight; their results are discarded when they resume.
    const quint64 generation = ++generation_;
    const bool hadItems = !items_.isEmpty();
    errorText_.reset();
    // An overtaken loadMore() returns without clearing its flag, so it has to be cleared here or
    // further paging would stay blocked.
    loadingMore_ = false;
    (hadItems ? refreshing_ : loading_) = true;
    Q_EMIT changed();
    // The local pointer keeps the client alive during the wait, even if setInputs() replaces the
    // board.
    const std::shared_ptr<CoreClient> client = board_.client;
    std::optional<MomentsPage> page;
    std::exception_ptr failure;
    try {
        page = co_await client->momentsTimeline(board_.session.token, dskMomentsScopeQuery(scope_), std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    // The pointer test has to come first, because generation_ belongs to an object that may no
    // longer exist. A stale failure is dropped here too and shows no message.
    if (!self || generation != generation_)
        co_return;
    loading_ = false;
    refreshing_ = false;
    if (page) {
        items_ = std::move(page->items);
        nextCursor_ = page->nextCursor;
    } else if (items_.isEmpty()) {
        // With nothing to show, the error takes the list's place; otherwise the old items and
        // cursor stay and the error is a passing message.
        errorText_ = dskMomentError(failure, kLoadFailed);
    } else {
        Q_EMIT message(dskMomentError(failure, kRefreshFailed));
    }
    Q_EMIT changed();
}

QCoro::Task<void> DskMomentsFeed::loadMore()
{
    if (!hasBoard() || !nextCursor_ || loadingMore_ || loading_)
        co_return;
    QPointer<DskMomentsFeed> self(this);
    // Read without raising it: further pages belong to the current list.
    const quint64 generation = generation_;
    loadingMore_ = true;
    Q_EMIT changed();
    const std::shared_ptr<CoreClient> client = board_.client;
    std::optional<MomentsPage> page;
    std::exception_ptr failure;
    try {
        page = co_await client->momentsTimeline(board_.session.token, dskMomentsScopeQuery(scope_), nextCursor_);
    } catch (...) {
        failure = std::current_exception();
    }
    // A page of the list before a reload must not mix into the new one.
    if (!self || generation != generation_)
        co_return;
    loadingMore_ = false;
    if (page) {
        items_.append(page->items);
        nextCursor_ = page->nextCursor;
    } else {
        // The cursor is unchanged after a failure, so the next scroll near the end asks for the
        // same page again.
        Q_EMIT message(dskMomentError(failure, kMoreFailed));
    }
    Q_EMIT changed();
}

void DskMomentsFeed::onScroll(int offset, int maximum)
{
    if (loading_ || loadingMore_ || refreshing_ || !nextCursor_ || screen_ != Screen::feed)
        return;
    // Starts before the very end is reached; a list whose maximum is within the slack qualifies at
    // offset 0.
    if (offset >= maximum - kLoadMoreSlack)
        loadMore();
}

QCoro::Task<void> DskMomentsFeed::toggleLike(MomentItem moment)
{
    // One like request per moment at a time: further clicks are ignored until the answer is in.
    if (!hasBoard() || pendingLikes_.contains(moment.id))
        co_return;
    const qsizetype at = indexOf(moment.id);
    if (at < 0)
        co_return;
    QPointer<DskMomentsFeed> self(this);
    // Taken from the list, not from the argument, whose like state may be out of date. It decides
    // the direction and serves as the rollback copy.
    const MomentItem before = items_.at(at);
    const bool unlike = before.likedByMe;
    pendingLikes_.insert(before.id);
    items_[at] = unlike ? applyMomentUnlike(before, viewerName_) : applyMomentLike(before, viewerName_);
    Q_EMIT changed();
    const std::shared_ptr<CoreClient> client = board_.client;
    std::exception_ptr failure;
    try {
        if (unlike)
            co_await client->momentUnlike(board_.session.token, before.id);
        else
            co_await client->momentLike(board_.session.token, before.id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    pendingLikes_.remove(before.id);
    if (failure) {
        // The list may have been replaced during the wait, so the old index cannot be reused; a
        // moment no longer listed needs no rollback.
        const qsizetype now = indexOf(before.id);
        if (now >= 0)
            items_[now] = before;
        Q_EMIT message(dskMomentError(failure, kLikeFailed));
    }
    Q_EMIT changed();
}

QCoro::Task<void> DskMomentsFeed::deleteItem(MomentItem moment)
{
    // Without a confirmation callback nothing is deleted.
    if (!hasBoard() || !confirm_)
        co_return;
    QPointer<DskMomentsFeed> self(this);
    const bool confirmed = co_await confirm_();
    // The board may have changed while the question was open, so it is checked a second time.
    if (!self || !confirmed || !hasBoard())
        co_return;
    const std::shared_ptr<CoreClient> client = board_.client;
    std::exception_ptr failure;
    try {
        co_await client->momentDelete(board_.session.token, moment.id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        Q_EMIT message(dskMomentError(failure, kDeleteFailed));
        co_return;
    }
    items_.removeIf([&moment](const MomentItem &item) { return item.id == moment.id; });
    Q_EMIT changed();
}

QCoro::Task<void> DskMomentsFeed::loadViewer()
{
    if (!hasBoard())
        co_return;
    QPointer<DskMomentsFeed> self(this);
    // Copied because the account id is needed after the wait, when board_ may hold another
    // session.
    const SessionInfo session = board_.session;
    const std::shared_ptr<CoreClient> client = board_.client;
    try {
        const ProfileInfo profile = co_await client->getProfile(session.token);
        if (!self)
            co_return;
        const QString name =
            momentViewerName(profile.accid.isEmpty() ? session.accid : profile.accid, profile.nickname);
        if (!name.isEmpty())
            viewerName_ = name;
    } catch (...) {
        // The name from the account id stays.
    }
}

QCoro::Task<void> DskMomentsFeed::markSeen()
{
    if (!hasBoard())
        co_return;
    MomentsCommentBadge &badge = MomentsCommentBadge::instance();
    if (badge.bound()) {
        // The badge tells the server and zeroes every place that shows the count.
        auto seen = badge.markSeen();
        co_await seen;
        co_return;
    }
    // Nothing of the feed is read after this wait, so no QPointer is needed.
    const std::shared_ptr<CoreClient> client = board_.client;
    try {
        co_await client->momentsCommentUnreadClear(board_.session.token);
    } catch (...) {
        // The badge comes back with the next count; nothing to tell the user.
    }
}

void DskMomentsFeed::openDetail(const MomentItem &moment)
{
    screen_ = Screen::detail;
    selectedId_ = moment.id;
    // A copy of its own, so the detail keeps its moment when a reload replaces the list.
    selectedMoment_ = moment;
    Q_EMIT changed();
}

QCoro::Task<void> DskMomentsFeed::closeDetail()
{
    // Saved before the reset below. The feed shows at once with the old item, which refreshOne()
    // then replaces.
    const std::optional<qint64> id = selectedId_;
    screen_ = Screen::feed;
    selectedId_.reset();
    selectedMoment_.reset();
    Q_EMIT changed();
    if (id)
        co_await refreshOne(*id);
}

QCoro::Task<void> DskMomentsFeed::refreshOne(qint64 id)
{
    if (!hasBoard())
        co_return;
    QPointer<DskMomentsFeed> self(this);
    const std::shared_ptr<CoreClient> client = board_.client;
    std::optional<MomentItem> fresh;
    std::exception_ptr failure;
    try {
        fresh = co_await client->momentDetail(board_.session.token, id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!fresh) {
        Q_EMIT message(dskMomentError(failure, kRefreshOneFailed));
        co_return;
    }
    // Looked up after the wait, as the list may have shifted. If the moment is gone, the answer is
    // dropped without a signal.
    const qsizetype at = indexOf(id);
    if (at >= 0) {
        items_[at] = *fresh;
        Q_EMIT changed();
    }
}

// Brings the list's copy and the open detail's copy in line; either may be absent, and changed()
// is emitted regardless.
void DskMomentsFeed::patch(const MomentItem &moment)
{
    const qsizetype at = indexOf(moment.id);
    if (at >= 0)
        items_[at] = moment;
    if (selectedId_ == moment.id)
        selectedMoment_ = moment;
    Q_EMIT changed();
}

void DskMomentsFeed::onDetailDeleted(qint64 id)
{
    // Makes no server call: it drops the item locally and leaves the detail screen.
    items_.removeIf([id](const MomentItem &item) { return item.id == id; });
    screen_ = Screen::feed;
    selectedId_.reset();
    selectedMoment_.reset();
    Q_EMIT changed();
}

void DskMomentsFeed::openCompose()
{
    screen_ = Screen::compose;
    Q_EMIT changed();
}

void DskMomentsFeed::closeCompose()
{
    screen_ = Screen::feed;
    Q_EMIT changed();
}

QCoro::Task<void> DskMomentsFeed::onPublished()
{
    screen_ = Screen::feed;
    Q_EMIT changed();
    // Fetches the first page again instead of inserting the new moment locally.
    co_await reload();
}

bool DskMomentsFeed::canDelete(const MomentItem &moment) const
{
    // Both are required: the user's own moments cannot be deleted from the friends list.
    return scope_ == DskMomentsScope::own && moment.author.accid == board_.session.accid;
}

// Returns -1 when absent. The index holds until the list changes, so look it up again after a
// co_await.
qsizetype DskMomentsFeed::indexOf(qint64 id) const
{
    for (qsizetype i = 0; i < items_.size(); ++i) {
        if (items_.at(i).id == id)
            return i;
    }
    return -1;
}

} // namespace orvane

#include "moc_dsk_moments_feed.cpp"

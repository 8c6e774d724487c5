/*
 * Keeps the list of moments behind the phone feed and makes the server requests for it. Each
 * request is a coroutine that copies the client pointer, waits, and checks that this object still
 * exists before it touches a member again. List loads also compare a generation number raised by
 * reload(), so an answer for a list since replaced is dropped. Requests about a single moment look
 * up its index after the wait, as positions may have moved, and signals tell listeners what
 * changed once the members are updated.
 */
#include "phone/moments/moments_timeline_state.h"

#include "core/api/core_client.h"
#include "core/records/profile_records.h"
#include "phone/moments/moments_errors.h"
#include "social/moment_rules.h"

#include <QPointer>

namespace orvane {

QString momentsTimelineQueryScope(MomentsTimelineScope scope)
{
    return scope == MomentsTimelineScope::own ? QStringLiteral("self") : QStringLiteral("friends");
}

// viewerName_ is built from the member account_, as the parameter has been moved from; this relies
// on account_ being declared before viewerName_ in the class.
MomentsTimelineState::MomentsTimelineState(std::shared_ptr<CoreClient> client, SessionInfo account,
                                           MomentsTimelineScope scope, QObject *parent)
    : QObject(parent), client_(std::move(client)), account_(std::move(account)), scope_(scope),
      viewerName_(momentViewerName(account_.accid))
{
}

// Empties the list and announces it before asking for the first page, so the old feed goes at
// once. Afterwards either the items or an error is set, not both. Of overlapping reloads the last
// counts: if generation 1 is still waiting when 2 starts, its answer fails the check and loading_
// stays true until 2 has answered.
QCoro::Task<void> MomentsTimelineState::reload()
{
    QPointer<MomentsTimelineState> self(this);
    const quint64 generation = ++generation_;
    loading_ = true;
    // A page request still under way will be dropped without clearing this flag, so it is cleared
    // here; otherwise loadMore() would stay blocked.
    loadingMore_ = false;
    error_.reset();
    items_.clear();
    nextCursor_.reset();
    Q_EMIT reset();
    Q_EMIT statusChanged();
    const std::shared_ptr<CoreClient> client = client_;
    std::optional<MomentsPage> page;
    std::exception_ptr failure;
    try {
        page = co_await client->momentsTimeline(account_.token, momentsTimelineQueryScope(scope_), std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != generation_)
        co_return;
    loading_ = false;
    if (page) {
        items_ = std::move(page->items);
        nextCursor_ = page->nextCursor;
    } else {
        error_ = momentsTimelineError(failure);
    }
    Q_EMIT reset();
    Q_EMIT statusChanged();
}

// A failure leaves the items and the cursor alone and shows a note instead of the error body, so a
// later scroll near the end asks for the same page again.
QCoro::Task<void> MomentsTimelineState::loadMore()
{
    if (!nextCursor_ || loadingMore_ || loading_)
        co_return;
    QPointer<MomentsTimelineState> self(this);
    const quint64 generation = generation_;
    loadingMore_ = true;
    Q_EMIT statusChanged();
    const std::shared_ptr<CoreClient> client = client_;
    std::optional<MomentsPage> page;
    std::exception_ptr failure;
    try {
        page = co_await client->momentsTimeline(account_.token, momentsTimelineQueryScope(scope_), nextCursor_);
    } catch (...) {
        failure = std::current_exception();
    }
    // A page asked for before a pull belongs to the old list: its cursor would repeat moments.
    if (!self || generation != generation_)
        co_return;
    loadingMore_ = false;
    if (page) {
        // Taken before the append because it is the index of the first new item: 20 items and a
        // page of 20 give appended(20, 20). An empty page still updates the cursor but raises no
        // appended.
        const int first = int(items_.size());
        items_.append(page->items);
        nextCursor_ = page->nextCursor;
        if (!page->items.isEmpty())
            Q_EMIT appended(first, int(page->items.size()));
    } else {
        Q_EMIT snack(momentsTimelineError(failure));
    }
    Q_EMIT statusChanged();
}

// With a maximum of 1000, the next page is asked for from offset 920 on.
void MomentsTimelineState::onScroll(int offset, int maximum)
{
    if (loading_ || loadingMore_ || !nextCursor_)
        return;
    if (offset >= maximum - kLoadMoreSlack)
        loadMore();
}

// The card changes after the server has accepted the request, not on the tap. While an id is in
// pendingLikes_ further taps on it are ignored, so two quick taps send one request.
QCoro::Task<void> MomentsTimelineState::toggleLike(qint64 id)
{
    if (pendingLikes_.contains(id))
        co_return;
    const qsizetype at = indexOf(id);
    if (at < 0)
        co_return;
    QPointer<MomentsTimelineState> self(this);
    // The direction is fixed before the wait, so that the local patch matches the request sent
    // even if the item is refreshed meanwhile.
    const bool wasLiked = items_.at(at).likedByMe;
    pendingLikes_.insert(id);
    const std::shared_ptr<CoreClient> client = client_;
    std::exception_ptr failure;
    try {
        if (wasLiked)
            co_await client->momentUnlike(account_.token, id);
        else
            co_await client->momentLike(account_.token, id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared on failure too, or the moment could not be liked again.
    pendingLikes_.remove(id);
    if (failure) {
        Q_EMIT snack(momentsTimelineError(failure));
        co_return;
    }
    const qsizetype now = indexOf(id);
    if (now >= 0) {
        const MomentItem &it = items_.at(now);
        replaceAt(now, wasLiked ? applyMomentUnlike(it, viewerName_) : applyMomentLike(it, viewerName_));
    }
}

// On failure the old copy stays and a note is shown. A moment that left the list during the wait
// is not put back.
QCoro::Task<void> MomentsTimelineState::refreshOne(qint64 id)
{
    QPointer<MomentsTimelineState> self(this);
    const std::shared_ptr<CoreClient> client = client_;
    std::optional<MomentItem> fresh;
    std::exception_ptr failure;
    try {
        fresh = co_await client->momentDetail(account_.token, id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!fresh) {
        Q_EMIT snack(momentsTimelineError(failure));
        co_return;
    }
    const qsizetype at = indexOf(id);
    if (at >= 0)
        replaceAt(at, *fresh);
}

QCoro::Task<void> MomentsTimelineState::loadViewerName()
{
    QPointer<MomentsTimelineState> self(this);
    const std::shared_ptr<CoreClient> client = client_;
    try {
        const ProfileInfo profile = co_await client->getProfile(account_.token);
        if (!self)
            co_return;
        // An empty id in the profile falls back to the account's; an empty resulting name keeps
        // the earlier viewer name.
        const QString accid = profile.accid.isEmpty() ? account_.accid : profile.accid;
        const QString name = momentViewerName(accid, profile.nickname);
        if (!name.isEmpty())
            viewerName_ = name;
        const QString nick = profile.nickname.value_or(QString()).trimmed();
        coverName_ = nick.isEmpty() ? std::nullopt : std::optional<QString>(nick);
        Q_EMIT statusChanged();
    } catch (...) {
        // The short account id stays the viewer's name and the cover shows the e-mail line.
    }
}

void MomentsTimelineState::applyComment(qint64 id, const MomentCommentItem &comment)
{
    const qsizetype at = indexOf(id);
    if (at >= 0)
        replaceAt(at, applyMomentComment(items_.at(at), comment));
}

// The search starts again after each removal, so repeats of a moment go too: removing 7 from 7, 9,
// 7 emits index 0 and then 1, each counted in the list as it stood just before that removal.
void MomentsTimelineState::removeMoment(qint64 id)
{
    for (qsizetype at = indexOf(id); at >= 0; at = indexOf(id)) {
        items_.removeAt(at);
        Q_EMIT itemRemoved(int(at));
    }
}

std::optional<MomentItem> MomentsTimelineState::item(qint64 id) const
{
    const qsizetype at = indexOf(id);
    return at >= 0 ? std::optional<MomentItem>(items_.at(at)) : std::nullopt;
}

QString MomentsTimelineState::coverLabel() const
{
    if (coverName_ && !coverName_->trimmed().isEmpty())
        return coverName_->trimmed();
    return selfAccountLine(account_.email).value_or(QString());
}

QString MomentsTimelineState::emptyHint() const
{
    return scope_ == MomentsTimelineScope::own ? QStringLiteral("点右下角发布第一条")
                                               : QStringLiteral("先加好友，或等对方发一条动态");
}

qsizetype MomentsTimelineState::indexOf(qint64 id) const
{
    for (qsizetype i = 0; i < items_.size(); ++i) {
        if (items_.at(i).id == id)
            return i;
    }
    return -1;
}

// There is no range check: the index has to come from an indexOf() that found the moment.
void MomentsTimelineState::replaceAt(qsizetype index, const MomentItem &moment)
{
    items_[index] = moment;
    Q_EMIT itemChanged(int(index));
}

} // namespace orvane

#include "moc_moments_timeline_state.cpp"

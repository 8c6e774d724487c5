/*
 * Runs the requests behind one moment's screen as coroutines with a shared shape: test the guards,
 * await CoreClient, then touch members only if the object still exists. Exceptions are parked in
 * an exception_ptr and worded by momentDetailError; a failed reload() stores the text in error_,
 * the other requests send it through snack(). The constructor sends nothing, so comments appear
 * only after a reload(), which also sets the cursor that onScroll() and loadMoreComments() page on
 * from. Views redraw from the getters on changed().
 */
#include "phone/moments/moment_detail_state.h"

#include "core/api/core_client.h"
#include "phone/moments/moments_errors.h"

#include <QPointer>
#include <algorithm>

namespace orvane {

// loading_ tests the member moment_, not the moved-from parameter; this works because moment_ is
// declared before loading_. A moment handed in therefore shows without a loading phase.
MomentDetailState::MomentDetailState(std::shared_ptr<CoreClient> client, SessionInfo account, qint64 momentId,
                                     std::optional<MomentItem> moment, TimerSource &timers, QObject *parent)
    : QObject(parent), client_(std::move(client)), account_(std::move(account)), momentId_(momentId),
      moment_(std::move(moment)), loading_(!moment_), cooldown_(timers, [this] { Q_EMIT changed(); })
{
}

// Keeps the moment already shown while it fetches, but drops the comments and cursor at once. The
// new moment and first page are stored together, so if either request fails the old moment stays
// and error_ is set.
QCoro::Task<void> MomentDetailState::reload()
{
    QPointer<MomentDetailState> self(this);
    const quint64 generation = ++generation_;
    loading_ = !moment_;
    // A page request overtaken by this reload returns before it resets the flag, so it is reset
    // here; otherwise onScroll() would stay blocked.
    loadingMore_ = false;
    error_.reset();
    comments_.clear();
    nextCursor_.reset();
    Q_EMIT changed();
    const std::shared_ptr<CoreClient> client = client_;
    // The second request starts before self is checked, so token and id are copied out of members
    // that may be gone by then.
    const QString token = account_.token;
    const qint64 id = momentId_;
    std::optional<MomentItem> fresh;
    std::optional<MomentCommentsPage> page;
    std::exception_ptr failure;
    try {
        fresh = co_await client->momentDetail(token, id);
        page = co_await client->momentCommentsList(token, id, std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    // The order matters: generation_ is a member and may be read only once self is known to be
    // alive. When two reloads overlap, only the later one stores its result.
    if (!self || generation != generation_)
        co_return;
    loading_ = false;
    if (failure) {
        error_ = momentDetailError(failure);
    } else {
        moment_ = std::move(fresh);
        comments_ = std::move(page->items);
        nextCursor_ = page->nextCursor;
    }
    Q_EMIT changed();
}

// Does nothing without a cursor or while a page is on its way. A failure leaves nextCursor_ as it
// was, so the next scroll near the end asks for the same page again.
QCoro::Task<void> MomentDetailState::loadMoreComments()
{
    if (!nextCursor_ || loadingMore_)
        co_return;
    QPointer<MomentDetailState> self(this);
    const quint64 generation = generation_;
    loadingMore_ = true;
    Q_EMIT changed();
    const std::shared_ptr<CoreClient> client = client_;
    std::optional<MomentCommentsPage> page;
    std::exception_ptr failure;
    try {
        page = co_await client->momentCommentsList(account_.token, momentId_, nextCursor_);
    } catch (...) {
        failure = std::current_exception();
    }
    // A page of the comments before a pull must not mix into the new list.
    if (!self || generation != generation_)
        co_return;
    loadingMore_ = false;
    if (page) {
        comments_.append(page->items);
        nextCursor_ = page->nextCursor;
    } else {
        Q_EMIT snack(momentDetailError(failure));
    }
    Q_EMIT changed();
}

void MomentDetailState::onScroll(int offset, int maximum)
{
    if (loadingMore_ || !nextCursor_)
        return;
    // With a maximum of 1000 loading starts at offset 920. A list too short to scroll (maximum 0)
    // qualifies at offset 0.
    if (offset >= maximum - kLoadMoreSlack)
        loadMoreComments();
}

// Returns false for each refusal or failure, and only a failed request arms the cooldown; texts
// refused here cost no wait.
QCoro::Task<bool> MomentDetailState::submitComment(QString text)
{
    if (sending_ || cooldown() >= 1)
        co_return false;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        Q_EMIT snack(QStringLiteral("请输入评论内容"));
        co_return false;
    }
    // Counts UTF-16 units after trimming: 500 pass, 501 are refused, and a character outside the
    // basic plane takes two.
    if (trimmed.size() > kCommentMaxChars) {
        Q_EMIT snack(QStringLiteral("评论最多 500 字"));
        co_return false;
    }
    QPointer<MomentDetailState> self(this);
    sending_ = true;
    Q_EMIT changed();
    const std::shared_ptr<CoreClient> client = client_;
    std::optional<MomentCommentItem> created;
    std::exception_ptr failure;
    try {
        created = co_await client->momentCommentCreate(account_.token, momentId_, trimmed);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    sending_ = false;
    if (!created) {
        cooldown_.arm();
        Q_EMIT snack(momentDetailError(failure));
        Q_EMIT changed();
        co_return false;
    }
    // The new comment goes on top and the count is raised locally, which saves a reload.
    comments_.prepend(*created);
    if (moment_)
        moment_->commentCount += 1;
    Q_EMIT changed();
    co_return true;
}

// The direction is taken from likedByMe before the request. Nothing flips early: the moment the
// server returns replaces the shown one, and a failure leaves it untouched.
QCoro::Task<void> MomentDetailState::toggleLike()
{
    if (!moment_)
        co_return;
    QPointer<MomentDetailState> self(this);
    const std::shared_ptr<CoreClient> client = client_;
    const bool liked = moment_->likedByMe;
    std::optional<MomentItem> answer;
    std::exception_ptr failure;
    try {
        answer = liked ? co_await client->momentUnlike(account_.token, momentId_)
                       : co_await client->momentLike(account_.token, momentId_);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!answer) {
        Q_EMIT snack(momentDetailError(failure));
        co_return;
    }
    moment_ = std::move(answer);
    Q_EMIT changed();
}

bool MomentDetailState::isAuthor() const
{
    return moment_ && moment_->author.accid == account_.accid;
}

// Without a loaded moment isAuthor() is false, so only the account's own comments qualify.
bool MomentDetailState::canDeleteComment(const MomentCommentItem &comment) const
{
    return comment.author.accid == account_.accid || isAuthor();
}

// The comment is taken by value because the list it came from may change or vanish during the two
// awaits.
QCoro::Task<void> MomentDetailState::deleteComment(MomentCommentItem comment)
{
    if (!canDeleteComment(comment) || !confirmComment_)
        co_return;
    QPointer<MomentDetailState> self(this);
    const bool yes = co_await confirmComment_();
    if (!self || !yes)
        co_return;
    const std::shared_ptr<CoreClient> client = client_;
    std::exception_ptr failure;
    try {
        co_await client->momentCommentDelete(account_.token, momentId_, comment.id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        Q_EMIT snack(momentDetailError(failure));
        co_return;
    }
    // Removes by id, since positions may have shifted meanwhile; an id no longer listed removes
    // nothing.
    comments_.removeIf([&comment](const MomentCommentItem &c) { return c.id == comment.id; });
    if (moment_)
        moment_->commentCount = std::max(0, moment_->commentCount - 1);
    Q_EMIT changed();
}

// Changes no member on success; deleted() alone tells the page to close.
QCoro::Task<void> MomentDetailState::deleteMoment()
{
    if (!isAuthor() || !confirmMoment_)
        co_return;
    QPointer<MomentDetailState> self(this);
    const bool yes = co_await confirmMoment_();
    if (!self || !yes)
        co_return;
    const std::shared_ptr<CoreClient> client = client_;
    std::exception_ptr failure;
    try {
        co_await client->momentDelete(account_.token, momentId_);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        Q_EMIT snack(momentDetailError(failure));
        co_return;
    }
    Q_EMIT deleted();
}

// Sending wins over the cooldown, so the seconds show only after the request has ended.
QString MomentDetailState::sendLabel() const
{
    if (sending_)
        return QStringLiteral("发送中…");
    if (cooldown() >= 1)
        return QString::number(cooldown()) + QStringLiteral(" 秒");
    return QStringLiteral("发送");
}

QString MomentDetailState::commentsHeading() const
{
    QString heading = QStringLiteral("评论 ");
    // The moment's own count is preferred because the list holds only the loaded pages: 20 loaded
    // of 45 reads "评论 (45)".
    if (!comments_.isEmpty())
        heading += u'(' + QString::number(moment_ ? moment_->commentCount : int(comments_.size())) + u')';
    return heading;
}

} // namespace orvane

#include "moc_moment_detail_state.cpp"

/*
 * Keeps the data of one opened moment and runs its server calls as coroutines. Each call checks
 * its preconditions, waits for the server, and touches members again only after a QPointer shows
 * that the object still lives. Exceptions are stored and handled after that check, so success and
 * failure share it. Views redraw on changed and show message as passing text, while the patch
 * callback carries local edits to the feed. The functions at the end decide what Enter does in the
 * comment field and word the matching hint.
 */
#include "desktop/panes/moments/dsk_moment_detail_state.h"

#include "core/api/core_client.h"
#include "desktop/panes/moments/dsk_moment_rules.h"

#include <QPointer>

namespace orvane {

// Reads `inputs_`, not the parameter, which has been moved from by then; this relies on `inputs_`
// being declared first. Without an initial copy, loading starts out true, so the view has a
// skeleton to draw before reload is called.
DskMomentDetailState::DskMomentDetailState(DskMomentDetailInputs inputs, QObject *parent)
    : QObject(parent), inputs_(std::move(inputs)), moment_(inputs_.initial), loading_(!inputs_.initial)
{
}

// Fetches the moment and then the first comment page. Both must succeed: if the second call
// throws, the fresh moment is dropped too.
QCoro::Task<void> DskMomentDetailState::reload()
{
    if (!inputs_.board.client)
        co_return;
    QPointer<DskMomentDetailState> self(this);
    errorText_.reset();
    // Counts as loading only when there is nothing to show yet.
    loading_ = !moment_;
    comments_.clear();
    nextCursor_.reset();
    Q_EMIT changed();
    // The client, token and id are copied to locals because the second request is built after the
    // first wait, when this object may already be destroyed. The shared pointer also keeps the
    // client alive until the coroutine ends.
    const std::shared_ptr<CoreClient> client = inputs_.board.client;
    const QString token = inputs_.board.session.token;
    const qint64 id = inputs_.momentId;
    std::optional<MomentItem> fresh;
    std::optional<MomentCommentsPage> page;
    std::exception_ptr failure;
    try {
        fresh = co_await client->momentDetail(token, id);
        page = co_await client->momentCommentsList(token, id, std::nullopt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    loading_ = false;
    if (failure) {
        const QString text = dskMomentError(failure, kLoadFailed);
        // With a moment on screen the failure is just a message; otherwise it becomes the error
        // text, which the view shows with a retry button.
        if (moment_)
            Q_EMIT message(text);
        else
            errorText_ = text;
    } else {
        moment_ = std::move(fresh);
        comments_ = std::move(page->items);
        nextCursor_ = page->nextCursor;
    }
    Q_EMIT changed();
}

QCoro::Task<void> DskMomentDetailState::loadMore()
{
    if (!inputs_.board.client || !nextCursor_ || loadingMore_)
        co_return;
    QPointer<DskMomentDetailState> self(this);
    // Set before changed is emitted, since the redraw can move the scroll bar and call onScroll
    // again. A second request with the same cursor would append the same page twice.
    loadingMore_ = true;
    Q_EMIT changed();
    const std::shared_ptr<CoreClient> client = inputs_.board.client;
    std::optional<MomentCommentsPage> page;
    std::exception_ptr failure;
    try {
        page = co_await client->momentCommentsList(inputs_.board.session.token, inputs_.momentId, nextCursor_);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    loadingMore_ = false;
    if (page) {
        comments_.append(page->items);
        nextCursor_ = page->nextCursor;
    } else {
        // The cursor is left as it was, so scrolling near the end again retries the same page.
        Q_EMIT message(dskMomentError(failure, kMoreFailed));
    }
    Q_EMIT changed();
}

void DskMomentDetailState::onScroll(int offset, int maximum)
{
    // Starts loading 80 pixels before the end: with a maximum of 1000, from offset 920 on.
    if (!loadingMore_ && nextCursor_ && offset >= maximum - 80)
        loadMore();
}

bool DskMomentDetailState::canSend(const QString &text) const
{
    return !sending_ && moment_ && !text.trimmed().isEmpty();
}

// Trims before measuring, so blanks around a text of 500 do not count against the limit. Returns
// true only after the server has accepted the comment.
QCoro::Task<bool> DskMomentDetailState::submit(QString text)
{
    if (sending_ || !moment_ || !inputs_.board.client)
        co_return false;
    text = text.trimmed();
    if (text.isEmpty()) {
        Q_EMIT message(kEmptyComment);
        co_return false;
    }
    if (text.size() > kCommentLimit) {
        Q_EMIT message(kLongComment);
        co_return false;
    }
    QPointer<DskMomentDetailState> self(this);
    sending_ = true;
    Q_EMIT changed();
    const std::shared_ptr<CoreClient> client = inputs_.board.client;
    std::optional<MomentCommentItem> comment;
    std::exception_ptr failure;
    try {
        comment = co_await client->momentCommentCreate(inputs_.board.session.token, inputs_.momentId, text);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    sending_ = false;
    if (!comment) {
        Q_EMIT message(dskMomentError(failure, kCommentFailed));
        Q_EMIT changed();
        co_return false;
    }
    // The new comment goes on top of the list. commentsTitle takes its count from the moment
    // rather than the list, so both are updated before changed goes out.
    comments_.prepend(*comment);
    std::optional<MomentItem> patched;
    if (moment_) {
        patched = applyMomentComment(*moment_, *comment);
        moment_ = patched;
    }
    Q_EMIT changed();
    if (patched && inputs_.patch)
        inputs_.patch(*patched);
    co_return true;
}

// Shows the new like state at once and takes it back if the server call fails. `liking_` blocks a
// second toggle until the first is settled, so a rollback cannot undo a later one.
QCoro::Task<void> DskMomentDetailState::toggleLike()
{
    if (!moment_ || liking_ || !inputs_.board.client)
        co_return;
    QPointer<DskMomentDetailState> self(this);
    liking_ = true;
    const MomentItem before = *moment_;
    // Decided from the snapshot, because `moment_` is replaced before the request is chosen.
    const bool unlike = before.likedByMe;
    moment_ = unlike ? applyMomentUnlike(before, inputs_.viewerName) : applyMomentLike(before, inputs_.viewerName);
    Q_EMIT changed();
    if (inputs_.patch)
        inputs_.patch(*moment_);
    const std::shared_ptr<CoreClient> client = inputs_.board.client;
    std::exception_ptr failure;
    try {
        if (unlike)
            co_await client->momentUnlike(inputs_.board.session.token, before.id);
        else
            co_await client->momentLike(inputs_.board.session.token, before.id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    liking_ = false;
    if (failure) {
        // Puts back the whole snapshot and sends it to the feed as well, which had already
        // received the changed copy.
        moment_ = before;
        if (inputs_.patch)
            inputs_.patch(before);
        Q_EMIT message(dskMomentError(failure, kLikeFailed));
    }
    Q_EMIT changed();
}

// Takes the comment by value, as the caller's copy may vanish while the dialog is open. Nothing is
// removed locally until the server has agreed, so a failure needs no rollback.
QCoro::Task<void> DskMomentDetailState::deleteComment(MomentCommentItem comment)
{
    if (!ownsComment(comment) || !inputs_.confirm || !inputs_.board.client)
        co_return;
    QPointer<DskMomentDetailState> self(this);
    const bool confirmed = co_await inputs_.confirm(
        QStringLiteral("dsk-moment-comment-delete-dialog"), QStringLiteral("dsk-moment-comment-delete-confirm"),
        QStringLiteral("删除评论"), QStringLiteral("确定删除这条评论？"));
    if (!self || !confirmed)
        co_return;
    const std::shared_ptr<CoreClient> client = inputs_.board.client;
    std::exception_ptr failure;
    try {
        co_await client->momentCommentDelete(inputs_.board.session.token, inputs_.momentId, comment.id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        Q_EMIT message(dskMomentError(failure, kCommentDeleteFailed));
        co_return;
    }
    // Removes by id, since positions may have shifted during the waits.
    comments_.removeIf([&comment](const MomentCommentItem &item) { return item.id == comment.id; });
    if (moment_)
        moment_ = applyMomentCommentRemoved(*moment_, comment.id);
    Q_EMIT changed();
    if (moment_ && inputs_.patch)
        inputs_.patch(*moment_);
}

// On success it changes no member and emits nothing; reacting is left to the `deleted` callback.
QCoro::Task<void> DskMomentDetailState::deleteMoment()
{
    if (!isAuthor() || !inputs_.confirm || !inputs_.board.client)
        co_return;
    QPointer<DskMomentDetailState> self(this);
    const bool confirmed = co_await inputs_.confirm(
        QStringLiteral("dsk-moment-delete-dialog"), QStringLiteral("dsk-moment-delete-confirm"),
        QStringLiteral("删除动态"), QStringLiteral("确定删除这条动态？删除后时间线里不会再看到。"));
    if (!self || !confirmed)
        co_return;
    const std::shared_ptr<CoreClient> client = inputs_.board.client;
    std::exception_ptr failure;
    try {
        co_await client->momentDelete(inputs_.board.session.token, inputs_.momentId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        Q_EMIT message(dskMomentError(failure, kDeleteFailed));
        co_return;
    }
    if (inputs_.deleted)
        inputs_.deleted(inputs_.momentId);
}

bool DskMomentDetailState::isAuthor() const
{
    // False as long as no moment is loaded, so the view offers no delete button until then.
    return moment_ && moment_->author.accid == inputs_.board.session.accid;
}

bool DskMomentDetailState::ownsComment(const MomentCommentItem &comment) const
{
    return comment.author.accid == inputs_.board.session.accid;
}

QString DskMomentDetailState::commentsTitle() const
{
    if (comments_.isEmpty() || !moment_)
        return QStringLiteral("评论");
    // The number is the moment's own total, not the loaded rows: with 20 rows loaded of 57, the
    // title reads 评论 (57).
    return QStringLiteral("评论 (") + QString::number(moment_->commentCount) + QStringLiteral(")");
}

} // namespace orvane

namespace orvane {

DskMomentKeyDecision dskMomentCommentKey(bool sendsOnEnter, Qt::KeyboardModifiers modifiers, int key, bool canSend,
                                         bool composing)
{
    // Key_Return is the main key and Key_Enter the one on the keypad. During a composition the key
    // belongs to the input method, which uses it to accept the text.
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || composing)
        return DskMomentKeyDecision::pass;
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return DskMomentKeyDecision::pass;
    const bool shift = modifiers & Qt::ShiftModifier;
    // Equal values mean a line break: Shift held where plain Enter sends, or no Shift where Shift
    // + Enter sends.
    if (shift == sendsOnEnter)
        return DskMomentKeyDecision::pass;
    // Swallowing, rather than passing, keeps the sending key from adding a line break when nothing
    // can be sent.
    return canSend ? DskMomentKeyDecision::send : DskMomentKeyDecision::swallow;
}

// Must stay in step with the Shift test in dskMomentCommentKey. For false it gives "Enter 换行 ·
// Shift + Enter 发送".
QString dskMomentCommentHint(bool sendsOnEnter)
{
    const QString enter = QStringLiteral("Enter"), shiftEnter = QStringLiteral("Shift + Enter");
    return (sendsOnEnter ? shiftEnter : enter) + QStringLiteral(" 换行 · ") + (sendsOnEnter ? enter : shiftEnter)
           + QStringLiteral(" 发送");
}

} // namespace orvane

#include "moc_dsk_moment_detail_state.cpp"

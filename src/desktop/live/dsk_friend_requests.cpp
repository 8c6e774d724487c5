/*
 * Keeps track of incoming friend requests and tells the user about new ones. Polls, run by a timer
 * or a pushed request, replace the pending ids, work out which are new, and update the unread
 * count and the banner before any sound or notice. The read cursor is shared by all paths: it
 * holds the read ids and the claims that stop one event from being announced twice. Work that
 * waits holds a QPointer to the object and checks it after resuming, because the object may be
 * destroyed meanwhile. start() must come first, and stop() is final.
 */
#include "desktop/live/dsk_friend_requests.h"

#include "contacts/friend_push.h"
#include "contacts/friend_read_store.h"
#include "core/api/core_client.h"

#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <utility>

namespace orvane {

// The defaults are taken from deps_, not from the parameter, which has already been moved from.
// timers_ is a reference, so a given timer source must outlive this object.
DskFriendRequests::DskFriendRequests(DskFriendRequestsArgs args, DskFriendRequestsDeps deps, QObject *parent)
    : QObject(parent),
      args_(std::move(args)),
      deps_(std::move(deps)),
      timers_(deps_.timers ? *deps_.timers : systemTimers()),
      store_(deps_.store ? deps_.store : createFriendReadStore())
{
}

DskFriendRequests::~DskFriendRequests()
{
    QObject::disconnect(pushLink_);
}

// Works once: a second call does nothing, and neither does a call after stop().
void DskFriendRequests::start()
{
    if (started_ || stopped_)
        return;
    started_ = true;
    FriendPushBus &bus = deps_.bus ? *deps_.bus : FriendPushBus::instance();
    pushLink_ = connect(&bus, &FriendPushBus::pushed, this, [this](const FriendPush &push) { onPush(push); });
    const QString accid = args_.session.accid.trimmed();
    if (!accid.isEmpty())
        restoreRead(accid);
    armPoll();
}

void DskFriendRequests::stop()
{
    stopped_ = true;
    pollTimer_.reset();
    QObject::disconnect(pushLink_);
}

bool DskFriendRequests::live() const
{
    // A mounted callback can turn this false without stop(), which is why results are checked
    // against it again when they arrive.
    return started_ && !stopped_ && (!deps_.mounted || deps_.mounted());
}

bool DskFriendRequests::pollArmed() const
{
    return pollTimer_ && pollTimer_->isActive();
}

void DskFriendRequests::setArgs(DskFriendRequestsArgs args)
{
    args_ = std::move(args);
    // A home that started offline (or without a token) had no timer: coming online must arm
    // it, or requests are only ever polled on pushes for the rest of the run.
    if (started_ && !stopped_ && !pollArmed())
        armPoll();
}

void DskFriendRequests::setOffline(bool offline)
{
    DskFriendRequestsArgs args = args_;
    args.offline = offline;
    setArgs(std::move(args));
}

// Does nothing without a token or while offline; setArgs() tries again when the inputs change.
void DskFriendRequests::armPoll()
{
    if (args_.session.token.isEmpty() || args_.offline)
        return;
    pollTimer_ = timers_.createTimer([this] {
        // The next period starts before the request is sent, so a slow or failing poll does not
        // delay it.
        pollTimer_->start(kPollPeriod);
        poll();
    });
    pollTimer_->start(kPollPeriod);
}

QCoro::Task<void> DskFriendRequests::poll()
{
    // A copy keeps the core client and token of this request alive and unchanged if setArgs() runs
    // during the wait.
    const DskFriendRequestsArgs args = args_;
    if (!live() || args.session.token.isEmpty() || !args.core)
        co_return;
    QPointer<DskFriendRequests> self(this);
    FriendRequestsPage page;
    try {
        auto request = args.core->friendRequestsList(args.session.token, kFriendRequestsInBox, kFriendRequestsPageSize,
                                                     kFriendRequestsPending);
        page = co_await std::move(request);
    } catch (...) {
        // The next poll tries again; what is shown stays.
        co_return;
    }
    // The object may be gone or stopped by now; nothing of the reply is applied then.
    if (!self || !live())
        co_return;

    // Holds the items by id so that the applicant of a new one can be found; the first item wins
    // if an id repeats.
    QHash<qint64, FriendRequestItem> pending;
    QList<qint64> ids;
    for (const FriendRequestItem &item : std::as_const(page.items)) {
        if (item.status != kFriendRequestsPending)
            continue;
        ids.append(item.id);
        if (!pending.contains(item.id))
            pending.insert(item.id, item);
    }
    const DskPendingIdDiff diff = diffPendingFriendRequestIds(ids, knownIds_);
    knownIds_ = diff.allIds;
    pendingIds_ = ids;

    // Worked on as a copy so that it can be compared with the banner shown, and changed() is
    // emitted only for a visible difference.
    DskFriendRequestBannerModel banner = banner_;
    if (!diff.newIds.isEmpty()) {
        // A name is passed on only when exactly one request is new. One new id gives its
        // applicant's label; three give the count 3 and no name.
        const std::optional<QString> name =
            diff.newIds.size() == 1 ? std::optional<QString>(pending.value(diff.newIds.first()).applicantLabel())
                                    : std::nullopt;
        banner = banner.absorb(int(diff.newIds.size()), name);
    }
    const int unread = cursor_.unreadCount(pendingIds_);
    const bool shownChanged = unread != unread_ || banner != banner_;
    unread_ = unread;
    banner_ = banner;
    if (shownChanged)
        Q_EMIT changed();

    if (diff.newIds.isEmpty())
        co_return;
    // Each new id is claimed, with keys such as friend_request:42, and one successful claim is
    // enough for the notice.
    bool claimedFirst = false;
    for (const qint64 id : std::as_const(diff.newIds)) {
        if (cursor_.claimNotice(QStringLiteral("friend_request:") + QString::number(id)))
            claimedFirst = true;
    }
    co_await cue(banner, claimedFirst);
}

// Sound and notice are decided apart. The sound needs only the allowance and a player, while the
// notice also needs a first claim, the program in the background and a live object.
QCoro::Task<void> DskFriendRequests::cue(DskFriendRequestBannerModel model, bool claimedFirst)
{
    QPointer<DskFriendRequests> self(this);
    const NotifyAllowance allowed = co_await deps_.switches.allowance();
    if (!self)
        co_return;
    if (allowed.sound && deps_.playSound) {
        auto sound = deps_.playSound();
        co_await std::move(sound);
        // Playing the sound is a wait too, so the object is checked again.
        if (!self)
            co_return;
    }
    if (claimedFirst && allowed.notification && !inForeground() && live())
        show(DskNotice{kNoticeTitle, dskFriendRequestBannerText(model), DskNoticeLevel::normal,
                       friendNoticeTap(QStringLiteral("request"))});
}

void DskFriendRequests::onPush(const FriendPush &push)
{
    if (!live())
        return;
    // A pushed request shows nothing by itself. It starts a poll without waiting for it, and the
    // poll finds the new id and gives the cue.
    if (push.isRequest()) {
        poll();
        return;
    }
    // Returns before the claim, so a push that arrives in the foreground does not use up its key.
    if (inForeground())
        return;
    const bool accepted = push.t == kFriendPushAccepted;
    // Accepting on the profile page claims the same key, so one acceptance tells once.
    const QString key = accepted ? friendAcceptedNoticeKey(push.fromAccid) : friendPushDedupKey(push);
    if (!cursor_.claimNotice(key))
        return;
    QString title = kNoticeTitle;
    QString kind = QStringLiteral("request");
    if (accepted) {
        title = kFriendNoticeAcceptedTitle;
        kind = QStringLiteral("accepted");
    } else if (push.t == kFriendPushRejected) {
        title = QStringLiteral("好友申请");
        kind = QStringLiteral("rejected");
    }
    showAllowed(
        DskNotice{title, friendPushNoticeBody(push), DskNoticeLevel::normal, friendNoticeTap(kind, push.fromAccid)});
}

// Takes the account id by value and holds its own reference to the store, so both last through the
// wait.
QCoro::Task<void> DskFriendRequests::restoreRead(QString accid)
{
    QPointer<DskFriendRequests> self(this);
    const std::shared_ptr<FriendReadStore> store = store_;
    const QSet<qint64> stored = co_await store->load(accid);
    // Another account may have signed in meanwhile; its ids are not these.
    if (!self || !live() || args_.session.accid.trimmed() != accid)
        co_return;
    cursor_.markRead(QList<qint64>(stored.cbegin(), stored.cend()));
    // Ids may already be pending from a poll that finished first, so the count is taken again and
    // announced only if it differs.
    const int unread = cursor_.unreadCount(pendingIds_);
    if (unread == unread_)
        co_return;
    unread_ = unread;
    Q_EMIT changed();
}

// Saves the cursor's whole set of read ids under the current account; with a blank account id
// nothing is saved.
void DskFriendRequests::persistRead()
{
    const QString accid = args_.session.accid.trimmed();
    if (!accid.isEmpty())
        saveFriendReadIdsDetached(store_, accid, cursor_.readIds());
}

// Emits nothing itself; the two methods that open the pane emit changed() once after their own
// updates.
void DskFriendRequests::markFriendPageRead()
{
    cursor_.markRead(pendingIds_);
    unread_ = 0;
    persistRead();
}

// Replaces the pending ids with the reported ones. The read ids are saved even when the unread
// count stays the same, since different ids can give an equal count.
void DskFriendRequests::markFriendIdsRead(QList<qint64> ids)
{
    pendingIds_ = std::move(ids);
    cursor_.markRead(pendingIds_);
    persistRead();
    const int unread = cursor_.unreadCount(pendingIds_);
    if (unread == unread_)
        return;
    unread_ = unread;
    if (live())
        Q_EMIT changed();
}

void DskFriendRequests::openFriendRequests()
{
    markFriendPageRead();
    // The counter makes each opening a new value, so a repeated request to open can be told from
    // the last one.
    ++opens_;
    Q_EMIT changed();
}

void DskFriendRequests::openFriendRequestsFromBanner()
{
    markFriendPageRead();
    banner_ = {};
    ++opens_;
    Q_EMIT changed();
}

// Clears only the banner; the requests stay pending and keep their unread state.
void DskFriendRequests::dismissBanner()
{
    banner_ = {};
    Q_EMIT changed();
}

// Both callbacks hold a QPointer, so the route may outlive this object: claiming then answers
// false and showing does nothing.
FriendNoticeRoute DskFriendRequests::acceptedNoticeRoute()
{
    QPointer<DskFriendRequests> self(this);
    return FriendNoticeRoute{[self](const QString &key) { return self && self->cursor_.claimNotice(key); },
                             [self](FriendNotice notice) {
                                 if (self && self->live())
                                     self->showAllowed(DskNotice{notice.title, notice.body, DskNoticeLevel::normal,
                                                                 friendNoticeTap(notice.kind, notice.accid)});
                             }};
}

bool DskFriendRequests::inForeground() const
{
    if (deps_.foreground)
        return deps_.foreground();
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// The allowance is read when the notice is due, and live() is checked after that wait, so a stop()
// in between drops the notice.
QCoro::Task<void> DskFriendRequests::showAllowed(DskNotice notice)
{
    QPointer<DskFriendRequests> self(this);
    const NotifyAllowance allowed = co_await deps_.switches.allowance();
    if (self && self->live() && allowed.notification)
        self->show(std::move(notice));
}

void DskFriendRequests::show(DskNotice notice)
{
    if (deps_.notify)
        deps_.notify(std::move(notice));
}

} // namespace orvane

#include "moc_dsk_friend_requests.cpp"

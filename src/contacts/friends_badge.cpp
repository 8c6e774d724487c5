#include "contacts/friends_badge.h"

#include "contacts/friend_push.h"
#include "contacts/friend_read_store.h"
#include "core/api/core_client.h"
#include "core/base/debug_log.h"
#include "core/base/time_source.h"
#include "core/transport/errors.h"

#include <QPointer>
#include <algorithm>
#include <utility>

namespace orvane {
namespace {

bool badgeTimerAllowed(std::optional<AppLifecycleState> state)
{
    return !state
           || (*state != AppLifecycleState::Paused && *state != AppLifecycleState::Hidden
               && *state != AppLifecycleState::Detached);
}

} // namespace

FriendsBadge &FriendsBadge::instance()
{
    // Process-wide: the tab shell that binds it and the pages that mark requests read are
    // made by different owners, and the consent watch claims its notices on it.
    static FriendsBadge *badge = new FriendsBadge;
    return *badge;
}

FriendsBadge::FriendsBadge(FriendsBadgeDeps deps, QObject *parent) : QObject(parent), deps_(std::move(deps))
{
    TimerSource &timers = deps_.timers ? *deps_.timers : systemTimers();
    timer_ = timers.createTimer([this] {
        timer_->start(kPollPeriod);
        refresh();
    });
}

FriendsBadge::~FriendsBadge()
{
    QObject::disconnect(pushLink_);
    dropEventLinks();
}

void FriendsBadge::bind(const QString &accid, std::shared_ptr<CoreClient> client, const QString &token)
{
    client_ = std::move(client);
    token_ = token;
    const QString trimmed = accid.trimmed();
    account_ = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    bound_ = true;
    observing_ = true;
    armTimer();
    subscribeEvents();
    QObject::disconnect(pushLink_);
    FriendPushBus &bus = deps_.bus ? *deps_.bus : FriendPushBus::instance();
    pushLink_ = connect(&bus, &FriendPushBus::pushed, this, [this](const FriendPush &push) { onPush(push); });
    if (account_)
        restoreRead(*account_);
    refresh();
}

void FriendsBadge::unbind()
{
    ++generation_;
    timer_->stop();
    dropEventLinks();
    client_.reset();
    token_.clear();
    account_.reset();
    bound_ = false;
    observing_ = false;
    QObject::disconnect(pushLink_);
    arrivals_.clear();
    knownIds_.clear();
    primed_ = false;
    pendingIds_.clear();
    cursor_ = FriendReadCursor();
    setPending(0);
    setUnread(0);
}

bool FriendsBadge::pollArmed() const
{
    return timer_->isActive();
}

void FriendsBadge::armTimer()
{
    timer_->stop();
    if (bound_ && client_ && !token_.isEmpty() && badgeTimerAllowed(lifecycle_))
        timer_->start(kPollPeriod);
}

void FriendsBadge::subscribeEvents()
{
    dropEventLinks();
    if (!deps_.subscribeFriendEvents)
        return;
    QPointer<FriendsBadge> self(this);
    try {
        eventLinks_ = deps_.subscribeFriendEvents(
            [self] {
                if (self)
                    self->refresh();
            },
            [](const QString &error) { debugLog(QStringLiteral("friend badge event: ") + error); });
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("friend badge events unavailable: ") + failureText(failure));
    }
}

void FriendsBadge::dropEventLinks()
{
    for (const QMetaObject::Connection &link : std::as_const(eventLinks_))
        QObject::disconnect(link);
    eventLinks_.clear();
}

QCoro::Task<void> FriendsBadge::refresh()
{
    if (!client_ || token_.isEmpty())
        co_return;
    const quint64 generation = ++generation_;
    QPointer<FriendsBadge> self(this);
    const std::shared_ptr<CoreClient> client = client_;
    FriendRequestsPage page;
    try {
        page = co_await client->friendRequestsList(token_, kFriendRequestsInBox, kFriendRequestsPageSize, kFriendRequestsPending);
    } catch (...) {
        // The counts keep their values until a later refresh succeeds.
        co_return;
    }
    if (!self || self->generation_ != generation)
        co_return;
    apply(page.items);
}

QCoro::Task<void> FriendsBadge::refreshWith(std::shared_ptr<CoreClient> client, QString token)
{
    client_ = std::move(client);
    token_ = std::move(token);
    co_await refresh();
}

void FriendsBadge::apply(const QList<FriendRequestItem> &items)
{
    QList<FriendRequestItem> kept;
    QList<qint64> ids;
    for (const FriendRequestItem &item : items) {
        if (item.status != kFriendRequestsPending)
            continue;
        kept.append(item);
        ids.append(item.id);
    }
    pendingIds_ = ids;
    noteArrivals(kept);
    setPending(int(kept.size()));
    recountUnread();
}

void FriendsBadge::noteArrivals(const QList<FriendRequestItem> &items)
{
    QSet<qint64> current;
    for (const FriendRequestItem &item : items)
        current.insert(item.id);
    if (!primed_) {
        // What is pending at the first look was there before: it never counts as arriving.
        knownIds_ = current;
        primed_ = true;
        return;
    }
    for (const FriendRequestItem &item : items) {
        if (knownIds_.contains(item.id))
            continue;
        knownIds_.insert(item.id);
        arrivals_.append(item);
    }
    knownIds_.intersect(current);
}

QList<FriendRequestItem> FriendsBadge::takeArrivals()
{
    return std::exchange(arrivals_, {});
}

void FriendsBadge::markReadIds(const QList<qint64> &ids)
{
    cursor_.markRead(ids);
    recountUnread();
    if (account_)
        saveFriendReadIdsDetached(readStore(), *account_, cursor_.readIds());
}

void FriendsBadge::didChangeAppLifecycleState(AppLifecycleState state)
{
    lifecycle_ = state;
    if (!observing_)
        return;
    switch (state) {
    case AppLifecycleState::Resumed:
        armTimer();
        refresh();
        break;
    case AppLifecycleState::Paused:
    case AppLifecycleState::Hidden:
    case AppLifecycleState::Detached:
        timer_->stop();
        break;
    case AppLifecycleState::Inactive:
        break;
    }
}

void FriendsBadge::onPush(const FriendPush &push)
{
    if (push.isRequest()) {
        if (push.requestId && !cursor_.isRead(*push.requestId) && !pendingIds_.contains(*push.requestId)) {
            // Counted at once; the pending count waits for the refresh below.
            pendingIds_.append(*push.requestId);
            recountUnread();
        }
        if (!inForeground() && cursor_.claimNotice(friendPushDedupKey(push)))
            show(FriendNotice{push.fromAccid, QStringLiteral("新的朋友"), friendPushNoticeBody(push),
                              QStringLiteral("request")});
        refresh();
        return;
    }
    if (inForeground())
        return;
    const bool accepted = push.t == kFriendPushAccepted;
    // The consent watch claims the same key for the same person: one acceptance tells once.
    const QString key = accepted ? friendAcceptedNoticeKey(push.fromAccid) : friendPushDedupKey(push);
    if (!cursor_.claimNotice(key))
        return;
    show(FriendNotice{push.fromAccid, accepted ? kFriendNoticeAcceptedTitle : QStringLiteral("好友申请"),
                      friendPushNoticeBody(push), accepted ? QStringLiteral("accepted") : QStringLiteral("rejected")});
}

void FriendsBadge::setPending(int pending)
{
    if (pending == pending_)
        return;
    pending_ = pending;
    Q_EMIT pendingChanged(pending_);
}

void FriendsBadge::setUnread(int unread)
{
    if (unread == unread_)
        return;
    unread_ = unread;
    Q_EMIT unreadChanged(unread_);
}

void FriendsBadge::recountUnread()
{
    setUnread(cursor_.unreadCount(pendingIds_));
}

bool FriendsBadge::inForeground() const
{
    return isForegroundState(lifecycle_);
}

void FriendsBadge::setShowNotice(std::function<void(FriendNotice)> showNotice)
{
    deps_.showNotice = std::move(showNotice);
}

void FriendsBadge::show(FriendNotice notice)
{
    if (deps_.showNotice)
        deps_.showNotice(std::move(notice));
}

FriendNoticeRoute FriendsBadge::noticeRoute()
{
    QPointer<FriendsBadge> self(this);
    return FriendNoticeRoute{[self](const QString &key) { return self && self->claimNotice(key); },
                             [self](FriendNotice notice) {
                                 if (self)
                                     self->show(std::move(notice));
                             }};
}

std::shared_ptr<FriendReadStore> FriendsBadge::readStore()
{
    if (!store_)
        store_ = deps_.createReadStore ? deps_.createReadStore() : createFriendReadStore();
    return store_;
}

QCoro::Task<void> FriendsBadge::restoreRead(QString accid)
{
    QPointer<FriendsBadge> self(this);
    const std::shared_ptr<FriendReadStore> store = readStore();
    const QSet<qint64> stored = co_await store->load(accid);
    // Another account may be bound by now; its ids are not these.
    if (!self || self->account_ != accid)
        co_return;
    QList<qint64> ids(stored.cbegin(), stored.cend());
    std::sort(ids.begin(), ids.end());
    cursor_.markRead(ids);
    recountUnread();
}

} // namespace orvane

#include "moc_friends_badge.cpp"

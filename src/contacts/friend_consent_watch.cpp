/*
 * Follows outgoing friend requests until the server shows how each one ended, then runs the page's
 * callback or remembers the peer as ended. track() keeps one slot per peer, and a shared timer
 * polls the slots one after another; findConsentOutcome judges each from the person's card and the
 * request list. bind() loads the account's ended peers, which track() refuses, so it has to finish
 * first for them to count. Polling suspends on the network while slots may change, so a serial
 * number tells whether an answer still belongs to its slot.
 */
#include "contacts/friend_consent_watch.h"

#include "contacts/friend_consent_store.h"
#include "contacts/friends_badge.h"
#include "core/api/core_client.h"
#include "core/base/debug_log.h"
#include "core/base/time_source.h"
#include "core/transport/core_exception.h"
#include "core/transport/errors.h"

#include <algorithm>

namespace orvane {
namespace {

const QString kConsentOutBox = QStringLiteral("out");
const QString kConsentAccepted = QStringLiteral("accepted");
const QString kConsentPending = QStringLiteral("pending");
constexpr int kConsentOutPageSize = 50;
// Far beyond any real list; a longer one is never concluded from, so its request stays watched.
constexpr int kConsentOutPageCap = 40;

bool outgoingWithStatus(const QList<FriendRequestItem> &requests, const QString &peer, const QString &status)
{
    const QString to = peer.trimmed();
    // Without this check, a blank peer would match any entry whose recipient is blank too.
    if (to.isEmpty())
        return false;
    return std::any_of(requests.cbegin(), requests.cend(), [&](const FriendRequestItem &request) {
        return request.toAccid.trimmed() == to && request.status == status;
    });
}

// A missing account is kept apart from "not a friend" because it settles the outcome at once,
// while "no" still needs the request list.
enum class CardFriend { yes, no, gone };

QCoro::Task<CardFriend> consentCardFriend(std::shared_ptr<CoreClient> client, QString token, QString peer)
{
    try {
        const UserCard card = co_await client->userCard(peer, token, QString());
        co_return card.isFriend ? CardFriend::yes : CardFriend::no;
    } catch (const CoreException &failure) {
        // No such account any more: nobody is left to accept.
        if (failure.status() == 404)
            co_return CardFriend::gone;
        // Other failures go up to findConsentOutcome, which turns them into an outcome.
        throw;
    }
}

// Whether some page of the outgoing list holds a pending request to the peer; none when the
// list could not be read to its end.
QCoro::Task<std::optional<bool>> consentPendingAnywhere(std::shared_ptr<CoreClient> client, QString token,
                                                        QString peer)
{
    std::optional<qint64> cursor;
    QSet<qint64> seen;
    // At 50 entries a page, 40 pages ask for at most 2000 requests. Next cursors of 7, 5 and 7
    // again stop the walk on the third page with no answer.
    for (int page = 0; page < kConsentOutPageCap; ++page) {
        const FriendRequestsPage read =
            co_await client->friendRequestsList(token, kConsentOutBox, kConsentOutPageSize, QString(), cursor);
        // The items are checked before the cursor, so a pending request on the last page is still
        // found.
        if (outgoingPendingFor(read.items, peer))
            co_return true;
        if (!read.nextCursor)
            co_return false;
        // A cursor that comes round again would never reach the end.
        if (seen.contains(*read.nextCursor))
            co_return std::nullopt;
        seen.insert(*read.nextCursor);
        cursor = read.nextCursor;
    }
    co_return std::nullopt;
}

} // namespace

bool outgoingAcceptedFor(const QList<FriendRequestItem> &requests, const QString &peer)
{
    return outgoingWithStatus(requests, peer, kConsentAccepted);
}

bool outgoingPendingFor(const QList<FriendRequestItem> &requests, const QString &peer)
{
    return outgoingWithStatus(requests, peer, kConsentPending);
}

QCoro::Task<ConsentOutcome> findConsentOutcome(std::shared_ptr<CoreClient> client, QString token, QString peer)
{
    // The card decides an acceptance: an "accepted" entry in the list may be an older request
    // from before a friendship that has since been ended.
    try {
        const CardFriend before = co_await consentCardFriend(client, token, peer);
        // A friend or a missing account is final, so the list is read only for an existing account
        // that is not a friend.
        if (before != CardFriend::no)
            co_return before == CardFriend::yes ? ConsentOutcome::accepted : ConsentOutcome::ended;
        const std::optional<bool> pending = co_await consentPendingAnywhere(client, token, peer);
        // A list that was not read to its end proves nothing, and calling it ended would store the
        // peer as not to be watched again.
        if (!pending)
            co_return ConsentOutcome::waiting;
        if (*pending)
            co_return ConsentOutcome::waiting;
        // Nothing pending: accepted after the first look, or ended. The card tells which.
        const CardFriend after = co_await consentCardFriend(client, token, peer);
        // Suppose the first card says no, the peer then accepts, and the list shows nothing
        // pending: this second look reports the acceptance, where the list alone would suggest an
        // ended request.
        co_return after == CardFriend::yes ? ConsentOutcome::accepted : ConsentOutcome::ended;
    } catch (const CoreException &failure) {
        // The slot keeps the token it was tracked with, so a refused token ends this watch. The
        // peer is not remembered as ended and can be tracked again with a new one.
        if (failure.status() == 401)
            co_return ConsentOutcome::dropped;
        // Any other failure leaves the slot in place for the next round.
        co_return ConsentOutcome::waiting;
    } catch (...) {
        co_return ConsentOutcome::waiting;
    }
}

FriendConsentWatch &FriendConsentWatch::instance()
{
    // Process-wide: a request sent from one page is still watched after every page is gone.
    static FriendConsentWatch *watch = new FriendConsentWatch;
    return *watch;
}

FriendConsentWatch::FriendConsentWatch(FriendConsentWatchDeps deps, QObject *parent)
    : QObject(parent), deps_(std::move(deps))
{
    TimerSource &timers = deps_.timers ? *deps_.timers : systemTimers();
    timer_ = timers.createTimer([this] { tick(); });
}

FriendConsentWatch::~FriendConsentWatch() = default;

QCoro::Task<void> FriendConsentWatch::bind(QString accid)
{
    // The object may be destroyed while the load is suspended, so it is checked before any member
    // is touched again.
    QPointer<FriendConsentWatch> self(this);
    if (!store_)
        store_ = deps_.createEndStore ? deps_.createEndStore() : createFriendConsentEndStore();
    const QString trimmed = accid.trimmed();
    account_ = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    // These copies belong to this call; account_ may be changed by another bind during the load.
    const std::optional<QString> account = account_;
    const std::shared_ptr<FriendConsentEndStore> store = store_;
    try {
        // If bind("a") is still loading when bind("b") runs, the answer for "a" arrives with
        // account_ at "b" and is thrown away.
        QSet<QString> loaded = co_await store->load(account);
        // A later bind has its own load.
        if (self && account_ == account)
            ended_ = std::move(loaded);
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        debugLog(QStringLiteral("friend consent store unavailable: ") + failureText(failure));
        // As store_ is now set, later binds and writes of this run use memory and do not try the
        // storage again.
        store_ = std::make_shared<MemoryFriendConsentEndStore>();
    }
}

void FriendConsentWatch::track(std::shared_ptr<CoreClient> client, std::function<void()> onAcceptedAway,
                               std::function<void()> onAcceptedHere, std::function<bool()> watching, QString peer,
                               QString token)
{
    const QString key = peer.trimmed();
    if (key.isEmpty() || token.isEmpty() || !client)
        return;
    if (ended_.contains(key))
        return;
    // A second track of the same peer replaces the slot and its callbacks. The new serial makes a
    // poll still running for the old slot discard its answer.
    slots_.insert(key, Slot{++nextSerial_, std::move(client), std::move(token), key, std::move(watching),
                            std::move(onAcceptedHere), std::move(onAcceptedAway)});
    arm();
    // Looks at once instead of waiting for a full period; the call is not awaited, so track()
    // returns while the server is being asked.
    pollOnce();
}

// The slot stays, because the request is still followed after its page has gone. Only the polling
// period is worked out again, now that the page may no longer be watching.
void FriendConsentWatch::detach(const QString &peer)
{
    if (slots_.contains(peer.trimmed()))
        arm();
}

std::optional<std::chrono::milliseconds> FriendConsentWatch::pollPeriod() const
{
    if (!timer_->isActive())
        return std::nullopt;
    return period_;
}

void FriendConsentWatch::arm()
{
    // Stopping first leaves the timer off when there are no slots, which pollPeriod() then reports
    // as none.
    timer_->stop();
    if (slots_.isEmpty())
        return;
    // One timer serves all slots, so a single page being watched sets the watched period for every
    // peer.
    const bool shown = std::any_of(slots_.cbegin(), slots_.cend(),
                                   [](const Slot &slot) { return slot.watching && slot.watching(); });
    period_ = shown ? kWatchedPeriod : kAwayPeriod;
    timer_->start(period_);
}

void FriendConsentWatch::tick()
{
    // Restarted before the poll, so a slow server does not hold back the next tick. Rounds may
    // therefore overlap, which the serial checks allow for.
    timer_->start(period_);
    pollOnce();
}

QCoro::Task<void> FriendConsentWatch::pollOnce()
{
    QPointer<FriendConsentWatch> self(this);
    // The round works on a copy, because slots_ can change at each suspension and would invalidate
    // an iteration over it.
    const QList<Slot> round = slots_.values();
    for (const Slot &slot : round) {
        if (!self)
            co_return;
        // A slot removed or replaced since the copy was made is skipped before the server is
        // asked.
        if (slots_.value(slot.peer).serial != slot.serial)
            continue;
        const ConsentOutcome outcome = co_await findConsentOutcome(slot.client, slot.token, slot.peer);
        if (!self)
            co_return;
        // Gone meanwhile, or tracked again by a newer page that looks for itself: the slot's
        // actions run at most once.
        const auto current = slots_.find(slot.peer);
        if (current == slots_.end() || current->serial != slot.serial)
            continue;
        switch (outcome) {
        case ConsentOutcome::waiting:
            break;
        case ConsentOutcome::dropped:
            slots_.erase(current);
            break;
        case ConsentOutcome::ended:
            // Erased before the write suspends, so an overlapping round no longer finds the slot
            // and cannot handle it twice.
            slots_.erase(current);
            co_await rememberEnded(slot.peer);
            break;
        case ConsentOutcome::accepted: {
            // Erased before the callback runs, so the callback may track the same peer again
            // without losing the new slot. `slot` is the round's own copy and stays usable.
            slots_.erase(current);
            // Asked now and not when tracking began, since the page may have been closed in
            // between.
            const bool here = slot.watching && slot.watching();
            const std::function<void()> &action = here ? slot.onAcceptedHere : slot.onAcceptedAway;
            if (action)
                action();
            break;
        }
        }
    }
    // The round may have removed slots or outlasted a page, so the timer is stopped or its period
    // chosen anew.
    if (self)
        self->arm();
}

QCoro::Task<void> FriendConsentWatch::rememberEnded(QString peer)
{
    const QString key = peer.trimmed();
    if (key.isEmpty() || ended_.contains(key))
        co_return;
    // Added before the write, so track() refuses the peer at once, even while the save is running
    // or if it fails. Before any bind there is no store, and the peer is remembered in memory
    // only.
    ended_.insert(key);
    if (!store_)
        co_return;
    const std::shared_ptr<FriendConsentEndStore> store = store_;
    const std::optional<QString> account = account_;
    // The whole set is saved, not just the new peer. The copies are taken before suspending, and
    // no member is used afterwards, so the watch may be destroyed during the write.
    const QSet<QString> peers = ended_;
    try {
        co_await store->save(account, peers);
    } catch (const std::exception &failure) {
        // Remembered for this run all the same.
        debugLog(QStringLiteral("friend consent write failed: ") + failureText(failure));
    }
}

void FriendConsentWatch::notifyFriendAcceptedAway(const QString &peer, const QString &name)
{
    // The namespace is needed: inside the class the bare name finds this member instead of the
    // free function that takes a route.
    orvane::notifyFriendAcceptedAway(noticeRoute(), peer, name);
}

void FriendConsentWatch::setNoticeRoute(QObject *owner, FriendNoticeRoute route)
{
    routeOwner_ = owner;
    route_ = std::move(route);
}

FriendNoticeRoute FriendConsentWatch::noticeRoute() const
{
    // Without an owner the notice takes the friends badge's route, so an acceptance can still be
    // announced.
    if (routeOwner_)
        return route_;
    return FriendsBadge::instance().noticeRoute();
}

} // namespace orvane

#include "moc_friend_consent_watch.cpp"

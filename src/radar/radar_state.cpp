/*
 * Runs the radar's logic: it loads the profile and friends, finds the position, asks for nearby
 * people at intervals and turns each reply into dots. boot does the first round and arms the
 * timer; after that tick asks and merge updates the dots. Each wait may outlast the object or the
 * boot that began it, so the code checks a QPointer, and where it matters the generation, before
 * touching members again. Going to the background or being destroyed withdraws the presence, after
 * a running query if there is one.
 */
#include "radar/radar_state.h"

#include "core/api/core_client.h"
#include "core/async/one_shot.h"
#include "core/base/redact.h"
#include "core/transport/core_exception.h"
#include "friends/tag_name_dialog_state.h"
#include "media/location/location_services.h"
#include "radar/radar_placement.h"

#include <QHash>
#include <QPointer>
#include <QUrl>
#include <algorithm>

namespace orvane {
namespace {

// Just one page of this size is asked for, and friends_ holds the people on it and no others.
constexpr int kRadarFriendsPage = 100;

// Sent on its own: the state that asked for it may already be gone.
QCoro::Task<void> radarWithdraw(std::shared_ptr<CoreClient> client, QString token)
{
    try {
        co_await client->radarPresenceDelete(token);
    } catch (...) {
        // The server forgets a presence by itself soon after; nothing to tell the user.
    }
}

} // namespace

// One running nearby query. tick settles it when the call ends, well or badly, and dropPresence
// reads it to know that a withdrawal has to wait.
struct RadarQueryFlight
{
    OneShot ended;
};

namespace {

// Detached: owns the client, the token and what it waits on. A query that lands after the
// withdrawal would put the presence back, so the withdrawal goes once the query has ended,
// unless the page became active again by then (its own queries keep the presence on purpose).
QCoro::Task<void> radarWithdrawAfter(std::shared_ptr<CoreClient> client, QString token, OneShot queryEnded,
                                     std::shared_ptr<const RadarActivity> activity, quint64 epoch)
{
    try {
        co_await queryEnded.wait();
    } catch (...) {
        // Ended without an answer: the presence is withdrawn all the same.
    }
    // The epoch grows each time the page becomes active. Left at epoch 3 and opened again before
    // the query ended, it is 4 here and the withdrawal is dropped.
    if (activity->epoch != epoch)
        co_return;
    co_await radarWithdraw(std::move(client), std::move(token));
}

} // namespace

QList<RadarPerson> radarKeptPeople(const QList<RadarPerson> &people)
{
    QHash<QString, qsizetype> latest;
    // Later inserts overwrite earlier ones, so each id ends up with its last index. For A, B, A
    // the map holds A at 2 and B at 1, and the result is B, then the second A.
    for (qsizetype i = 0; i < people.size(); ++i)
        latest.insert(people[i].accid, i);
    QList<qsizetype> kept;
    kept.reserve(latest.size());
    for (qsizetype i = 0; i < people.size(); ++i)
        if (latest.value(people[i].accid) == i)
            kept.append(i);
    if (kept.size() > kRadarMostPlaced) {
        QList<qsizetype> nearest = kept;
        // Sorts indices by distance, then id, as the placement does, and cuts to the nearest. The
        // second sort puts the survivors back into the order of the reply.
        std::sort(nearest.begin(), nearest.end(), [&people](qsizetype a, qsizetype b) {
            return std::tie(people[a].distanceM, people[a].accid) < std::tie(people[b].distanceM, people[b].accid);
        });
        nearest.resize(kRadarMostPlaced);
        std::sort(nearest.begin(), nearest.end());
        kept = nearest;
    }
    QList<RadarPerson> out;
    out.reserve(kept.size());
    for (const qsizetype i : std::as_const(kept))
        out.append(people[i]);
    return out;
}

QString radarPersonName(const RadarPerson &person)
{
    const QString name = person.name.value_or(QString()).trimmed();
    return name.isEmpty() ? QStringLiteral("用户") : name;
}

std::optional<QString> radarAvatarUrl(const RadarPerson &person)
{
    const QString text = person.avatar.value_or(QString()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A relative path has no scheme and is turned down here, as is an address without a host; the
    // caller then gets no address at all.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    return text;
}

RadarState::RadarState(RadarPorts ports, bool foreground, QObject *parent)
    : QObject(parent), ports_(std::move(ports)), timers_(ports_.timers ? ports_.timers : &systemTimers()),
      active_(foreground)
{
    queryTimer_ = timers_->createTimer([this] {
        // Periodic: the next turn is armed before this one's query starts.
        if (active_ && position_)
            queryTimer_->start(kRadarQueryPeriod);
        tick();
    });
    leaveTimer_ = timers_->createTimer([this] {
        // A timer set before a newer boot must not touch the dots of the present one.
        if (leaveGeneration_ == generation_)
            removeLeaving();
    });
}

RadarState::~RadarState()
{
    active_ = false;
    ++generation_;
    // The timers go before the rest, so neither callback can run on a state that is half
    // destroyed. The withdrawal works on its own copies and may finish later.
    queryTimer_.reset();
    leaveTimer_.reset();
    dropPresence();
}

int RadarState::presentCount() const
{
    return int(std::count_if(dots_.cbegin(), dots_.cend(), [](const RadarDot &dot) { return !dot.leaving; }));
}

const RadarDot *RadarState::dot(const QString &accid) const
{
    for (const RadarDot &dot : dots_)
        if (dot.person.accid == accid)
            return &dot;
    return nullptr;
}

const RadarDot *RadarState::selectedDot() const
{
    return selected_ ? dot(*selected_) : nullptr;
}

QCoro::Task<void> RadarState::boot()
{
    QPointer<RadarState> self(this);
    // Each boot takes a new number. An older one that wakes up later finds a different number and
    // stops, so it cannot overwrite what the newer one found.
    const quint64 generation = ++generation_;
    // Not awaited: the profile only changes the face in the middle. The friends are awaited, so
    // their marks are known before the first dots appear.
    loadMe();
    co_await loadFriends();
    if (!self || generation_ != generation)
        co_return;
    // A copy in the coroutine, since ports_ may be gone before the locator is done.
    const auto locate = ports_.locate;
    std::optional<ChatLocation> located;
    media::LocateErrorKind kind = media::LocateErrorKind::unknown;
    QString failure = kRadarLocateFailed;
    try {
        located = co_await (locate ? locate() : media::locateCurrentPosition());
    } catch (const media::LocateException &error) {
        kind = error.kind();
        failure = error.message();
    } catch (...) {
        // Anything but the locator's own failure reads as the general one.
    }
    if (!self || generation_ != generation)
        co_return;
    // Cleared ahead of all the exits below: retryLocate and setForeground start another boot only
    // while this is false.
    locating_ = false;
    if (!located) {
        Q_EMIT changed();
        // A refusal gets the prompt, other failures a short notice. Either way position_ stays
        // empty, so the page offers a retry.
        if (kind == media::LocateErrorKind::denied)
            Q_EMIT locateDenied(failure.trimmed());
        else
            Q_EMIT snack(failure);
        co_return;
    }
    if (!active_) {
        // Taken while in the background: coming back boots again.
        Q_EMIT changed();
        co_return;
    }
    position_ = *located;
    Q_EMIT changed();
    if (located->accuracy == QStringLiteral("approximate"))
        Q_EMIT snack(kRadarApproximateHint);
    // The first query is awaited before the timer is armed, so the period is counted from its end.
    co_await tick();
    if (!self || generation_ != generation)
        co_return;
    arm();
}

QCoro::Task<void> RadarState::loadMe()
{
    QPointer<RadarState> self(this);
    // Holding the client here keeps it alive during the wait even when the state goes away.
    const std::shared_ptr<CoreClient> client = ports_.client;
    if (!client)
        co_return;
    try {
        ProfileInfo profile = co_await client->getProfile(ports_.session.token);
        if (!self)
            co_return;
        me_ = std::move(profile);
        Q_EMIT changed();
    } catch (...) {
        // The centre keeps its letter.
    }
}

QCoro::Task<void> RadarState::loadFriends()
{
    QPointer<RadarState> self(this);
    const std::shared_ptr<CoreClient> client = ports_.client;
    if (!client)
        co_return;
    try {
        const FriendListPage page = co_await client->friendsList(ports_.session.token, kRadarFriendsPage, QString(), QString());
        if (!self)
            co_return;
        QSet<QString> friends;
        for (const FriendInfo &person : page.items)
            friends.insert(person.accid);
        friends_ = std::move(friends);
        Q_EMIT changed();
    } catch (...) {
        // Nobody reads as a friend; the server still refuses a request to one.
    }
}

void RadarState::retryLocate()
{
    // Stops a second tap from starting another boot beside the running one.
    if (locating_)
        return;
    locating_ = true;
    Q_EMIT changed();
    boot();
}

void RadarState::arm()
{
    // boot and setForeground may both come here; stopping first leaves one timer with a fresh
    // period.
    queryTimer_->stop();
    if (active_ && position_)
        queryTimer_->start(kRadarQueryPeriod);
}

void RadarState::setForeground(bool foreground)
{
    if (!foreground) {
        if (!active_)
            return;
        // Cleared first, so a reply that lands while in the background is thrown away by tick. The
        // dots and the position stay for the return.
        active_ = false;
        queryTimer_->stop();
        Q_EMIT changed();
        dropPresence();
        return;
    }
    if (active_)
        return;
    active_ = true;
    // Has to change before the new query starts: a withdrawal still waiting for an older query
    // sees it and gives up, and the presence stays.
    ++activity_->epoch;
    Q_EMIT changed();
    if (position_) {
        // With a position at hand no new locating is needed. If the query from before is still
        // running, this call returns at once and that reply is used, as the page is active again.
        tick();
        arm();
    } else if (!locating_) {
        locating_ = true;
        Q_EMIT changed();
        boot();
    }
}

QCoro::Task<void> RadarState::tick()
{
    // One query at a time, and none in the background or before a position is known.
    if (!active_ || !position_ || querying_)
        co_return;
    QPointer<RadarState> self(this);
    const std::shared_ptr<CoreClient> client = ports_.client;
    if (!client)
        co_return;
    querying_ = true;
    const quint64 generation = generation_;
    const auto flight = std::make_shared<RadarQueryFlight>();
    flight_ = flight;
    std::optional<RadarNearby> reply;
    try {
        reply = co_await client->radarNearby(ports_.session.token, position_->lat, position_->lng);
    } catch (...) {
        // A failed or refused query (429 included) leaves the disc as it is; the next turn
        // tries again.
    }
    // Told first: a withdrawal waiting for this query goes now, with or without this state.
    flight->ended.settle();
    if (!self)
        co_return;
    if (flight_ == flight)
        flight_.reset();
    // Reset ahead of the next check, so a reply that is thrown away does not block the queries
    // after it.
    querying_ = false;
    if (!reply || !active_ || generation_ != generation)
        co_return;
    merge(reply->items);
    Q_EMIT changed();
}

void RadarState::merge(const QList<RadarPerson> &people)
{
    const QList<RadarPerson> kept = radarKeptPeople(people);
    QHash<QString, qsizetype> at;
    for (qsizetype i = 0; i < kept.size(); ++i)
        at.insert(kept[i].accid, i);
    // With A and B on the disc and a reply of B and C, A is marked as leaving, B is updated in
    // place and C is added at the end. Someone who returns while leaving is simply present again.
    for (RadarDot &dot : dots_)
        dot.leaving = !at.contains(dot.person.accid);
    for (const RadarPerson &person : kept) {
        auto existing = std::find_if(dots_.begin(), dots_.end(),
                                     [&person](const RadarDot &dot) { return dot.person.accid == person.accid; });
        if (existing != dots_.end()) {
            existing->person = person;
            existing->leaving = false;
        } else {
            dots_.append(RadarDot{person, false});
        }
    }
    // The selection ends at once, although the dot itself stays until the leave timer fires.
    if (selected_ && !at.contains(*selected_))
        selected_.reset();
    const bool anyLeaving = std::any_of(dots_.cbegin(), dots_.cend(), [](const RadarDot &dot) { return dot.leaving; });
    // A running timer is not restarted, so replies in quick succession cannot put the removal off.
    // Dots that start leaving meanwhile go with the earlier ones.
    if (anyLeaving && !leaveTimer_->isActive()) {
        leaveGeneration_ = generation_;
        leaveTimer_->start(kRadarLeaveDelay);
    }
}

void RadarState::removeLeaving()
{
    const qsizetype before = dots_.size();
    // Goes by the marks as they are now, so a person who came back since the timer started is
    // kept.
    dots_.removeIf([](const RadarDot &dot) { return dot.leaving; });
    if (dots_.size() != before)
        Q_EMIT changed();
}

void RadarState::select(const QString &accid)
{
    // Ids without a dot are ignored, and a second tap on the same person causes no new render.
    if (!dot(accid) || selected_ == accid)
        return;
    selected_ = accid;
    Q_EMIT changed();
}

void RadarState::setMessage(const QString &message)
{
    const QString kept = cutToCodePoints(message, kRadarMaxMessage);
    // Compared after the cut, so typing past the limit changes nothing and emits nothing.
    if (kept == message_)
        return;
    message_ = kept;
    Q_EMIT changed();
}

QCoro::Task<void> RadarState::apply()
{
    const RadarDot *chosen = selectedDot();
    if (!chosen || sending_ || isFriend(chosen->person.accid))
        co_return;
    QPointer<RadarState> self(this);
    const std::shared_ptr<CoreClient> client = ports_.client;
    if (!client)
        co_return;
    // Copied before the wait: chosen points into dots_, which a reply can change meanwhile, and
    // the selection may move on. The person marked as asked below is the one the request was for.
    const QString accid = chosen->person.accid;
    const QString note = message_.trimmed();
    sending_ = true;
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        co_await client->friendRequestCreate(ports_.session.token,
                                             note.isEmpty() ? std::nullopt : std::optional<QString>(note), accid);
    } catch (...) {
        // Kept for later so that both outcomes share the check on self and the reset of sending_.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    sending_ = false;
    if (!failure) {
        asked_.insert(accid);
        Q_EMIT changed();
        Q_EMIT snack(kRadarRequestSent);
        co_return;
    }
    Q_EMIT changed();
    QString text;
    try {
        // Thrown again only to sort it by type: a CoreException brings its own message, anything
        // else gets one from failureText. Both pass through redact before they are shown.
        std::rethrow_exception(failure);
    } catch (const CoreException &error) {
        text = error.message();
    } catch (...) {
        text = failureText(std::current_exception());
    }
    Q_EMIT snack(redact(text));
}

void RadarState::dropPresence()
{
    if (!ports_.client)
        return;
    if (flight_) {
        // The epoch is passed as a number and activity_ as a shared object, so the waiting
        // withdrawal can compare then with now, even after this state is gone.
        radarWithdrawAfter(ports_.client, ports_.session.token, flight_->ended, activity_, activity_->epoch);
        return;
    }
    radarWithdraw(ports_.client, ports_.session.token);
}

} // namespace orvane

#include "moc_radar_state.cpp"

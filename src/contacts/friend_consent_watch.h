#pragma once

#include "contacts/friend_notice.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;
class FriendConsentEndStore;
class Timer;
class TimerSource;
struct FriendRequestItem;

// True when a request in the list goes to the trimmed peer with the status "accepted",
// respectively "pending"; false for a blank peer.
bool outgoingAcceptedFor(const QList<FriendRequestItem> &requests, const QString &peer);
bool outgoingPendingFor(const QList<FriendRequestItem> &requests, const QString &peer);

// How a watched request stands after one look at the server.
enum class ConsentOutcome {
    waiting,  // still pending, or the look failed
    accepted, // the two are friends now
    ended,    // no pending request is left and they are not friends (rejected, or gone)
    dropped,  // the session that asked is no longer valid: nothing more can be learnt with it
};

// One look at the server for the user's request to `peer`: the person's card says whether
// they are friends now; otherwise the whole outgoing list (every page) says whether a request
// is still pending. An answer is only concluded from a complete list.
QCoro::Task<ConsentOutcome> findConsentOutcome(std::shared_ptr<CoreClient> client, QString token, QString peer);

struct FriendConsentWatchDeps
{
    TimerSource *timers = nullptr; // the system timers when none
    // Makes the end store on the first bind; the secure-storage one when none.
    std::function<std::shared_ptr<FriendConsentEndStore>()> createEndStore;
};

// Watches the user's pending friend requests until each is accepted or has ended: every 3 s
// while a page still shows one of the people asked, every 30 s otherwise. An acceptance runs
// the action of the page that still shows the person, or the away action once it was left;
// ended peers are remembered (per account once bound) and not watched again. One watch for
// the process: a request outlives the page that sent it.
class FriendConsentWatch final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kWatchedPeriod{3000};
    static constexpr std::chrono::milliseconds kAwayPeriod{30000};

    static FriendConsentWatch &instance();

    explicit FriendConsentWatch(FriendConsentWatchDeps deps = {}, QObject *parent = nullptr);
    ~FriendConsentWatch() override;

    // The account whose ended peers count (blank is none); a store that cannot be read is
    // replaced by one in memory for the rest of the run. Slots are not touched.
    QCoro::Task<void> bind(QString accid);

    // Starts watching the request to `peer` (replacing an earlier watch of the same peer) and
    // looks at once. Nothing happens without a peer or token, or for a peer whose request ended.
    void track(std::shared_ptr<CoreClient> client, std::function<void()> onAcceptedAway,
               std::function<void()> onAcceptedHere, std::function<bool()> watching, QString peer, QString token);
    // The page that tracked the peer no longer shows it: the watch goes on at the slow pace.
    void detach(const QString &peer);
    // One look at every watched request.
    QCoro::Task<void> pollOnce();

    // Tells of an acceptance found after the page was left, through the route below.
    void notifyFriendAcceptedAway(const QString &peer, const QString &name);
    // Where the away notices go while `owner` lives; the friends badge's route otherwise.
    void setNoticeRoute(QObject *owner, FriendNoticeRoute route);

    bool isWatching(const QString &peer) const { return slots_.contains(peer.trimmed()); }
    const QSet<QString> &endedPeers() const { return ended_; }
    std::optional<QString> boundAccount() const { return account_; }
    // The pace of the poll; none while nothing is watched.
    std::optional<std::chrono::milliseconds> pollPeriod() const;

private:
    struct Slot
    {
        quint64 serial = 0;
        std::shared_ptr<CoreClient> client;
        QString token;
        QString peer;
        std::function<bool()> watching;
        std::function<void()> onAcceptedHere;
        std::function<void()> onAcceptedAway;
    };

    void arm();
    void tick();
    QCoro::Task<void> rememberEnded(QString peer);
    FriendNoticeRoute noticeRoute() const;

    FriendConsentWatchDeps deps_;
    std::unique_ptr<Timer> timer_;
    std::chrono::milliseconds period_{0};
    std::shared_ptr<FriendConsentEndStore> store_;
    std::optional<QString> account_;
    QSet<QString> ended_;
    QMap<QString, Slot> slots_; // by peer
    quint64 nextSerial_ = 0;
    QPointer<QObject> routeOwner_;
    FriendNoticeRoute route_;
};

} // namespace orvane

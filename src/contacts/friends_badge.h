#pragma once

#include "contacts/friend_notice.h"
#include "contacts/friend_read_cursor.h"
#include "core/base/app_lifecycle.h"
#include "core/records/friend_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;
class FriendPushBus;
class FriendReadStore;
class Timer;
class TimerSource;
struct FriendPush;

// Subscribes `onEvent` to the IM service's friend events (friend added, deleted or changed,
// application received or rejected) and `onError` to their failures; the returned links end
// the subscription. Throws when the IM service is not ready.
using FriendEventSubscriber = std::function<QList<QMetaObject::Connection>(
    std::function<void()> onEvent, std::function<void(const QString &error)> onError)>;

struct FriendsBadgeDeps
{
    TimerSource *timers = nullptr; // the system timers when none
    FriendPushBus *bus = nullptr;  // the process-wide bus when none
    // Makes the read store on first use; the secure per-account one when none.
    std::function<std::shared_ptr<FriendReadStore>()> createReadStore;
    // The IM friend events; without them the poll and the pushes keep the counts current.
    FriendEventSubscriber subscribeFriendEvents;
    // Raises a friend notice of the system; none shows nothing.
    std::function<void(FriendNotice)> showNotice;
};

// The count of incoming friend requests for the phone layout: how many are pending, how many
// of those the user has not seen, and which arrived since the last look; pushed friend events
// raise a notice while the application is in the background. One per process: it also holds
// the record of raised notices that the consent watch claims on.
class FriendsBadge final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollPeriod{30000};

    static FriendsBadge &instance();

    explicit FriendsBadge(FriendsBadgeDeps deps = {}, QObject *parent = nullptr);
    ~FriendsBadge() override;

    // Follows the account's requests: the poll, the pushes, the IM events, the read ids kept
    // for the account, and a refresh at once. A second bind keeps what was collected.
    void bind(const QString &accid, std::shared_ptr<CoreClient> client, const QString &token);
    // Forgets everything of the account; replies still on their way change nothing.
    void unbind();

    // Reloads the pending requests. When refreshes overlap, only the latest started one counts:
    // an older reply may describe an older list.
    QCoro::Task<void> refresh();
    QCoro::Task<void> refreshWith(std::shared_ptr<CoreClient> client, QString token);

    // Where this badge's notices go from now on; none shows nothing. The signed-in home sets
    // the window's notification route while it lives.
    void setShowNotice(std::function<void(FriendNotice)> showNotice);

    void markReadIds(const QList<qint64> &ids);
    // The requests first seen since the last call, in the order found.
    QList<FriendRequestItem> takeArrivals();
    void didChangeAppLifecycleState(AppLifecycleState state);

    int pending() const { return pending_; }
    int unread() const { return unread_; }
    bool isBound() const { return bound_; }
    bool pollArmed() const;
    const FriendReadCursor &cursor() const { return cursor_; }
    bool claimNotice(const QString &key) { return cursor_.claimNotice(key); }
    // Claims on this badge's cursor and raises through its system notice.
    FriendNoticeRoute noticeRoute();

Q_SIGNALS:
    void pendingChanged(int pending);
    void unreadChanged(int unread);

private:
    void armTimer();
    void subscribeEvents();
    void dropEventLinks();
    void onPush(const FriendPush &push);
    void apply(const QList<FriendRequestItem> &items);
    void noteArrivals(const QList<FriendRequestItem> &items);
    void setPending(int pending);
    void setUnread(int unread);
    void recountUnread();
    bool inForeground() const;
    void show(FriendNotice notice);
    std::shared_ptr<FriendReadStore> readStore();
    QCoro::Task<void> restoreRead(QString accid);

    FriendsBadgeDeps deps_;
    std::unique_ptr<Timer> timer_;
    std::shared_ptr<FriendReadStore> store_;
    std::shared_ptr<CoreClient> client_;
    QString token_;
    std::optional<QString> account_;
    bool bound_ = false;
    bool observing_ = false;
    std::optional<AppLifecycleState> lifecycle_;
    // Raised by every refresh and by unbind; a reply counts only under the value it started with.
    quint64 generation_ = 0;
    QMetaObject::Connection pushLink_;
    QList<QMetaObject::Connection> eventLinks_;

    int pending_ = 0;
    int unread_ = 0;
    FriendReadCursor cursor_;
    QList<FriendRequestItem> arrivals_;
    QSet<qint64> knownIds_;
    bool primed_ = false;
    QList<qint64> pendingIds_;
};

} // namespace orvane

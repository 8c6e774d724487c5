#pragma once

#include "contacts/friend_notice.h"
#include "contacts/friend_read_cursor.h"
#include "core/records/auth_records.h"
#include "core/base/time_source.h"
#include "desktop/panes/contacts/dsk_friend_request_banner_model.h"
#include "desktop/ports/dsk_port_records.h"
#include "notices/notify_switches.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace orvane {

class CoreClient;
class FriendPushBus;
class FriendReadStore;
struct FriendPush;

// The inputs that change during a session (a newer core client, leaving offline mode).
struct DskFriendRequestsArgs
{
    std::shared_ptr<CoreClient> core;
    SessionInfo session;
    bool offline = false;
};

// What the friend-request side of the live home reaches beyond its inputs; each has a default.
struct DskFriendRequestsDeps
{
    TimerSource *timers = nullptr;           // the system timers when none
    FriendPushBus *bus = nullptr;            // the process-wide bus when none
    std::shared_ptr<FriendReadStore> store;  // the secure per-account store when none
    std::function<void(DskNotice)> notify;   // shows a desktop notice; none shows nothing
    // The notification switches: "通知响铃" and "免打扰" hold the sound back, "免打扰" the notices.
    NotifySwitches switches;
    // Whether the program is in the foreground; the application's active state when none.
    std::function<bool()> foreground;
    // Plays the friend-request sound (audible in the background too); none is silent.
    std::function<QCoro::Task<void>()> playSound;
    // Whether the screen that shows the results is still there; always when none.
    std::function<bool()> mounted;
};

// Incoming friend requests of the desktop main window: a poll every 30 s and on each pushed
// request, the pending ids and how many of them are unread, the banner of newly found
// requests, the sound and the system notice, and the read ids kept per account. changed()
// says that something it shows changed; results that arrive after stop() are dropped.
class DskFriendRequests final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollPeriod{30000};
    static inline const QString kNoticeTitle = QStringLiteral("新的朋友");

    explicit DskFriendRequests(DskFriendRequestsArgs args, DskFriendRequestsDeps deps = {},
                               QObject *parent = nullptr);
    ~DskFriendRequests() override;

    // Listens to pushes, restores the account's read ids and arms the poll (the first poll
    // comes a period later, or on a pushed request).
    void start();
    void stop();
    bool live() const;

    // Newer inputs; leaving offline mode arms the poll that start() could not.
    void setArgs(DskFriendRequestsArgs args);
    void setOffline(bool offline);
    const DskFriendRequestsArgs &args() const { return args_; }

    QCoro::Task<void> poll();
    void onPush(const FriendPush &push);

    // The new-friends pane's report after each load: the pending ids it shows.
    void markFriendIdsRead(QList<qint64> ids);
    // Every pending id read and the unread count zero.
    void markFriendPageRead();
    // The contact board's "新的朋友" entry: the shell opens the pane; the banner stays.
    void openFriendRequests();
    // The banner's view action: as above, and the banner goes.
    void openFriendRequestsFromBanner();
    // The banner's close action.
    void dismissBanner();
    // Where the consent watch tells of an acceptance found after the person's page was left:
    // claimed on the cursor of pushed acceptances, so one acceptance is told once either way,
    // and shown as a desktop notice while the requests are live.
    FriendNoticeRoute acceptedNoticeRoute();

    int unreadCount() const { return unread_; }
    // Raised by one each time the shell should show the new-friends pane.
    int openCounter() const { return opens_; }
    const DskFriendRequestBannerModel &banner() const { return banner_; }
    bool bannerShown() const { return banner_.count > 0; }
    const QList<qint64> &pendingIds() const { return pendingIds_; }
    const QSet<qint64> &knownIds() const { return knownIds_; }
    const FriendReadCursor &cursor() const { return cursor_; }
    bool pollArmed() const;

Q_SIGNALS:
    void changed();

private:
    void armPoll();
    QCoro::Task<void> cue(DskFriendRequestBannerModel model, bool claimedFirst);
    QCoro::Task<void> restoreRead(QString accid);
    void persistRead();
    bool inForeground() const;
    // Shows the notice unless a do-not-disturb period holds notices back now.
    QCoro::Task<void> showAllowed(DskNotice notice);
    void show(DskNotice notice);

    DskFriendRequestsArgs args_;
    DskFriendRequestsDeps deps_;
    TimerSource &timers_;
    std::shared_ptr<FriendReadStore> store_;
    std::unique_ptr<Timer> pollTimer_;
    QMetaObject::Connection pushLink_;
    bool started_ = false;
    bool stopped_ = false;

    QSet<qint64> knownIds_;
    QList<qint64> pendingIds_;
    FriendReadCursor cursor_;
    int unread_ = 0;
    int opens_ = 0;
    DskFriendRequestBannerModel banner_;
};

} // namespace orvane

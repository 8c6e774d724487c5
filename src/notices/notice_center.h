#pragma once

#include "core/base/time_source.h"
#include "imsdk/nim_notification_records.h"
#include "notices/notice_event.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class FriendPushBus;
class NimNotificationService;

// What the rest of the client sees of the notice center: the stream of notices for the user.
// A listener gets only the notices after it connected; nothing comes after dispose().
class NoticeCenterSignals : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void dispose() = 0;
    virtual bool disposed() const = 0;

Q_SIGNALS:
    void notice(const orvane::NoticeEvent &event);
};

struct NoticeCenterDeps
{
    FriendPushBus *friends = nullptr;         // the process-wide bus when none
    std::function<void(const QString &)> log; // the debug log when none
    // Asks the sensitive-word runtime for the pushed list (none when the push names no
    // version) without waiting; none drops lexicon pushes.
    std::function<void(std::optional<QString> version)> refreshLexicon;
    // The accounts that speak for the service (trimmed, lower-cased): only their custom
    // notices reach the user. Empty: none do. The brand's list when none.
    std::optional<QSet<QString>> systemSenders;
    const Clock *clock = nullptr; // the deduper's; a monotonic one when none
};

// The one listener of the IM service's custom and broadcast notifications: each goes to the
// part of the client that handles its kind. Friend pushes go to the friend push bus, word-list
// pushes to the sensitive-word runtime, a team memory wipe is left to its own watch; every
// other notice from a system sender, and every broadcast, goes out on the notice stream.
class SdkNoticeCenter final : public NoticeCenterSignals
{
    Q_OBJECT
public:
    // Listens from construction until dispose().
    explicit SdkNoticeCenter(NimNotificationService &service, NoticeCenterDeps deps = {}, QObject *parent = nullptr);
    ~SdkNoticeCenter() override;

    void dispose() override;
    bool disposed() const override { return disposed_; }
    bool listening() const { return bool(customLink_) || bool(broadcastLink_); }

private:
    void onCustomBatch(const QList<NimCustomNotification> &batch);
    void onBroadcastBatch(const QList<NimBroadcastNotification> &batch);
    void routeCustom(const NimCustomNotification &notification);
    void publish(const NoticeEvent &event);
    void logOnce(const QString &line);

    FriendPushBus &friends_;
    std::function<void(const QString &)> log_;
    std::function<void(std::optional<QString>)> refreshLexicon_;
    QSet<QString> systemSenders_;
    NoticeDeduper deduper_;
    QMetaObject::Connection customLink_;
    QMetaObject::Connection broadcastLink_;
    bool disposed_ = false;
    bool logged_ = false;
};

// The process's one center (made at start-up, listening signed in or not), bound to the SDK's
// notification service at once.
std::unique_ptr<SdkNoticeCenter> createNoticeCenter(NimNotificationService &service, NoticeCenterDeps deps = {});

} // namespace orvane

#include "notices/notice_center.h"

#include "contacts/friend_push.h"
#include "core/base/debug_log.h"
#include "imsdk/nim_notification_service.h"
#include "notices/notice_kinds.h"

#include <exception>
#include <optional>
#include <utility>

namespace orvane {

NoticeCenter::NoticeCenter(NimNotificationService &service, NoticeCenterDeps deps, QObject *parent)
    : QObject(parent),
      friends_(deps.friends ? *deps.friends : FriendPushBus::instance()),
      log_(deps.log ? std::move(deps.log) : std::function<void(const QString &)>(debugLog)),
      refreshLexicon_(std::move(deps.refreshLexicon))
{
    customLink_ = connect(&service, &NimNotificationService::customNotificationsReceived, this,
                          &NoticeCenter::onCustomBatch);
}

NoticeCenter::~NoticeCenter()
{
    dispose();
}

void NoticeCenter::dispose()
{
    QObject::disconnect(customLink_);
    customLink_ = {};
}

void NoticeCenter::onCustomBatch(const QList<NimCustomNotification> &batch)
{
    try {
        for (const NimCustomNotification &notification : batch)
            routeCustom(notification);
    } catch (const std::exception &failure) {
        // One bad notification ends its batch; the next batch is handled as usual.
        logOnce(QStringLiteral("notice custom: ") + QString::fromUtf8(failure.what()));
    } catch (...) {
        logOnce(QStringLiteral("notice custom: unknown failure"));
    }
}

void NoticeCenter::routeCustom(const NimCustomNotification &notification)
{
    // A wipe is checked first: its watch listens on its own, and no other kind may claim it.
    if (isMemoryWipeNotice(notification.content))
        return;
    if (const std::optional<QString> version = sensitiveLexiconVersionOf(notification.content)) {
        if (refreshLexicon_)
            refreshLexicon_(version->isEmpty() ? std::nullopt : version);
        return;
    }
    if (const std::optional<FriendPush> push = friendPushOf(notification.content)) {
        friends_.add(*push);
        return;
    }
    // The notices shown to the user are routed here once they exist.
}

void NoticeCenter::logOnce(const QString &line)
{
    // A stream that keeps failing would otherwise log on every batch.
    if (logged_)
        return;
    logged_ = true;
    log_(line);
}

std::unique_ptr<NoticeCenter> createNoticeCenter(NimNotificationService &service, NoticeCenterDeps deps)
{
    return std::make_unique<NoticeCenter>(service, std::move(deps));
}

} // namespace orvane

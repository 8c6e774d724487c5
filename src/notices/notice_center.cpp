/*
 * Receives batches of custom and broadcast notifications from the IM service and sends each entry
 * to its handler. Custom ones pass a fixed series of checks in routeCustom, and what remains after
 * the sender check is turned into a notice event. Broadcasts become events directly. Both paths
 * end in publish, which drops repeats and anything after disposal before emitting. Exceptions stop
 * at the batch handlers, which share a single log line for the center's lifetime.
 */
#include "notices/notice_center.h"

#include "contacts/friend_push.h"
#include "core/base/brand.h"
#include "core/base/debug_log.h"
#include "imsdk/nim_notification_service.h"
#include "notices/notice_kinds.h"

#include <exception>
#include <optional>
#include <utility>

namespace orvane {
namespace {

// Rethrows the failure to learn its type. It must not be null, which holds here because both
// callers pass the exception they are currently handling.
QString noticeFailureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

} // namespace

SdkNoticeCenter::SdkNoticeCenter(NimNotificationService &service, NoticeCenterDeps deps, QObject *parent)
    : NoticeCenterSignals(parent),
      friends_(deps.friends ? *deps.friends : FriendPushBus::instance()),
      log_(deps.log ? std::move(deps.log) : std::function<void(const QString &)>(debugLog)),
      refreshLexicon_(std::move(deps.refreshLexicon)),
      systemSenders_(deps.systemSenders ? *deps.systemSenders : Brand::current().systemSenderKeys()),
      deduper_(deps.clock ? *deps.clock : monotonicClock())
{
    // Connected last, once the members the handlers use are set up. The connections are kept so
    // that dispose() can cut just these two.
    customLink_ = connect(&service, &NimNotificationService::customNotificationsReceived, this,
                          &SdkNoticeCenter::onCustomBatch);
    broadcastLink_ = connect(&service, &NimNotificationService::broadcastNotificationsReceived, this,
                             &SdkNoticeCenter::onBroadcastBatch);
}

SdkNoticeCenter::~SdkNoticeCenter()
{
    dispose();
}

// May run more than once, as the destructor calls it again: disconnecting an empty connection does
// nothing.
void SdkNoticeCenter::dispose()
{
    QObject::disconnect(customLink_);
    QObject::disconnect(broadcastLink_);
    customLink_ = {};
    broadcastLink_ = {};
    disposed_ = true;
}

void SdkNoticeCenter::onCustomBatch(const QList<NimCustomNotification> &batch)
{
    try {
        for (const NimCustomNotification &notification : batch)
            routeCustom(notification);
    } catch (...) {
        // One bad notification ends its batch; the next batch is handled as usual.
        logOnce(QStringLiteral("notice custom: ") + noticeFailureText(std::current_exception()));
    }
}

void SdkNoticeCenter::onBroadcastBatch(const QList<NimBroadcastNotification> &batch)
{
    try {
        for (const NimBroadcastNotification &broadcast : batch)
            publish(broadcastNoticeEvent(broadcast.content, broadcast.id, broadcast.senderId, broadcast.time));
    } catch (...) {
        logOnce(QStringLiteral("notice broadcast: ") + noticeFailureText(std::current_exception()));
    }
}

// The order of checks matters. Wipes, friend pushes and word-list pushes are settled before the
// sender check, so they are handled whoever sent them; only what would become a visible notice
// must come from a system sender.
void SdkNoticeCenter::routeCustom(const NimCustomNotification &notification)
{
    const std::optional<QString> version = sensitiveLexiconVersionOf(notification.content);
    // A wipe is checked first: its watch listens on its own, and no other kind may claim it.
    if (isMemoryWipeNotice(notification.content))
        return;
    if (const std::optional<FriendPush> push = friendPushOf(notification.content)) {
        friends_.add(*push);
        return;
    }
    if (version) {
        // An empty version means the push named none, so it is passed on as no value.
        if (refreshLexicon_)
            refreshLexicon_(version->isEmpty() ? std::nullopt : version);
        return;
    }
    // Any account may send any other a custom notification: only the service's own accounts
    // may put a notice (or an official title) in front of the user.
    if (systemSenders_.isEmpty()) {
        logOnce(QStringLiteral("notice custom dropped: no system senders configured"));
        return;
    }
    // The sender is trimmed and lower-cased to match the form of the set's entries; " Admin "
    // would match "admin".
    if (!systemSenders_.contains(notification.senderId.trimmed().toLower()))
        return;
    publish(customNoticeEvent(notification.content, notification.senderId, notification.time));
}

void SdkNoticeCenter::publish(const NoticeEvent &event)
{
    // The disposed flag still matters after disconnecting: a listener may dispose the center while
    // a batch is being worked through, and the rest of that batch must stay silent. It is tested
    // first, so a dropped event is not recorded as accepted.
    if (disposed_ || !deduper_.accept(event.id))
        return;
    Q_EMIT notice(event);
}

void SdkNoticeCenter::logOnce(const QString &line)
{
    // A stream that keeps failing would otherwise log on every batch.
    if (logged_)
        return;
    // Set before the call, so a log function that throws is not tried again.
    logged_ = true;
    log_(line);
}

std::unique_ptr<SdkNoticeCenter> createNoticeCenter(NimNotificationService &service, NoticeCenterDeps deps)
{
    return std::make_unique<SdkNoticeCenter>(service, std::move(deps));
}

} // namespace orvane

#include "moc_notice_center.cpp"

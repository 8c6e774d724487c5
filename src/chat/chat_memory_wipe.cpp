#include "chat/chat_memory_wipe.h"

#include "chat/chat_notice.h"
#include "core/base/brand.h"
#include "core/base/debug_log.h"
#include "core/base/memory_wipe_content.h"
#include "core/base/redact.h"
#include "core/records/team_profile.h"
#include "core/transport/errors.h"
#include "im/session/nim_conversation_ids.h"
#include "im/teams/team_stale_controller.h"
#include "imsdk/nim_codes.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_message_records.h"
#include "imsdk/nim_message_service.h"
#include "imsdk/nim_notification_service.h"
#include "imsdk/nim_sdk.h"

#include <algorithm>
#include <memory>

namespace orvane {
namespace {

void memoryWipeSdkAlive(const std::weak_ptr<const void> &life)
{
    if (life.expired())
        throw StateError(QStringLiteral("云信 SDK 已关闭"));
}

// This device's messages of the conversation in the span, at most `limit` of them.
QCoro::Task<QList<NimMessage>> memoryWipeLocalSpan(NimSdk *sdk, std::weak_ptr<const void> life, QString conversationId,
                                                   qint64 beginTime, qint64 endTime, int limit)
{
    memoryWipeSdkAlive(life);
    NimMessageListOption option;
    option.conversationId = conversationId;
    option.beginTime = beginTime;
    option.endTime = endTime;
    option.limit = limit;
    option.onlyLocal = true;
    auto listing = sdk->messageService().getMessageList(option);
    const NimResult<QList<NimMessage>> listed = co_await listing;
    if (!listed.ok() || !listed.data)
        throw StateError(QStringLiteral("本地消息读不出来（%1）").arg(listed.code));
    co_return *listed.data;
}

QCoro::Task<MemoryWipeHeld> memoryWipeLocalHistory(NimSdk *sdk, std::weak_ptr<const void> life,
                                                   QString conversationId, qint64 mark)
{
    MemoryWipeHeld held;
    auto before = memoryWipeLocalSpan(sdk, life, conversationId, 0, mark, 1);
    held.upToMark = !(co_await before).isEmpty();
    // The service's own notices (who joined, who stepped down) are no history anyone said.
    auto after = memoryWipeLocalSpan(sdk, life, conversationId, mark + 1, 0, 100);
    const QList<NimMessage> later = co_await after;
    held.afterMark = std::any_of(later.begin(), later.end(), [](const NimMessage &message) {
        return message.messageType != NimMessageType::Notification;
    });
    co_return held;
}

QCoro::Task<void> memoryWipeDropUpTo(NimSdk *sdk, std::weak_ptr<const void> life, QString conversationId, qint64 mark)
{
    // Page by page from the newest at or below the mark; bounded, in case a delete takes nothing.
    for (int page = 0; page < 1000; ++page) {
        auto listing = memoryWipeLocalSpan(sdk, life, conversationId, 0, mark, 100);
        const QList<NimMessage> due = co_await listing;
        if (due.isEmpty())
            co_return;
        for (const NimMessage &message : due) {
            memoryWipeSdkAlive(life);
            auto deleting = sdk->messageService().deleteMessage(message, std::nullopt, true);
            const NimStatus status = co_await deleting;
            if (!status.ok() && status.code != nimcode::kNotFound)
                throw StateError(QStringLiteral("本地消息没有删掉（%1）").arg(status.code));
        }
    }
}

QCoro::Task<void> memoryWipeApplyLogged(QString content, QString senderId, MemoryWipeServices services)
{
    try {
        auto apply = applyMemoryWipeContent(std::move(content), std::move(senderId), std::move(services));
        co_await apply;
    } catch (...) {
        debugLog(QStringLiteral("群记忆销毁本地清理失败: ") + redact(failureText(std::current_exception())));
    }
}

// Whether the sender may order this device to forget the team's history: only the service's
// own accounts. Any account can send any other a custom notification, so the content alone
// proves nothing; the service checks the orderer's role when the wipe is ordered, so a manager
// who steps down afterwards does not undo it.
bool memoryWipeSenderMay(const QString &senderId, const MemoryWipeServices &services)
{
    const QString sender = senderId.trimmed();
    return !sender.isEmpty() && services.isSystemAccount && services.isSystemAccount(sender);
}

} // namespace

MemoryWipeBus &MemoryWipeBus::instance()
{
    static MemoryWipeBus bus;
    return bus;
}

QCoro::Task<void> clearMemoryWipeLocal(QString conversationId, MemoryWipeServices services)
{
    // The team-clear notice's local clear is the same step: this device only, then the mark.
    TeamClearNoticeServices clear;
    clear.clearIm = std::move(services.clearIm);
    clear.clearStore = services.clearStore;
    clear.clock = services.clock;
    auto clearing = clearTeamHistoryLocal(std::move(conversationId), std::move(clear));
    co_await clearing;
}

QCoro::Task<void> removeMemoryWipeConversation(QString conversationId, NimSdk *sdk)
{
    if (!sdk || !sdk->isInitialized())
        co_return;
    auto deleting = sdk->localConversationService().deleteConversation(conversationId.trimmed(), true);
    const NimStatus status = co_await deleting;
    if (!status.ok() && status.code != nimcode::kConversationNotFound)
        throw StateError(QStringLiteral("本地会话没有删掉（%1）").arg(status.code));
}

QCoro::Task<bool> applyMemoryWipeContent(QString content, QString senderId, MemoryWipeServices services)
{
    const std::optional<QString> teamId = memoryWipeTeamId(content);
    if (!teamId)
        co_return false;
    if (!memoryWipeSenderMay(senderId, services)) {
        debugLog(redact(QStringLiteral("群记忆销毁通知不是服务账号发的，忽略 ") + *teamId + QStringLiteral(" ")
                        + senderId.trimmed()));
        co_return false;
    }
    // A mark this device applied already changes nothing: what came after it stays.
    const std::optional<qint64> mark = memoryWipeMark(content);
    if (mark && services.appliedMark) {
        if (const std::optional<qint64> applied = services.appliedMark(*teamId); applied && *applied >= *mark)
            co_return false;
    }
    QString conversationId;
    if (services.teamConversationId) {
        auto finding = services.teamConversationId(*teamId);
        conversationId = (co_await finding).value_or(QString()).trimmed();
    }
    // With a mark, what this device holds decides what goes: nothing held at or below it is
    // nothing to forget (a device that signed in after the wipe), and messages after it stay
    // with their conversation, only those the wipe covers go.
    if (mark && !conversationId.isEmpty() && services.localHistory) {
        auto reading = services.localHistory(conversationId, *mark);
        const MemoryWipeHeld held = co_await reading;
        if (!held.upToMark || held.afterMark) {
            if (held.upToMark && services.dropUpTo) {
                auto dropping = services.dropUpTo(conversationId, *mark);
                co_await dropping;
            }
            if (services.recordMark)
                services.recordMark(*teamId, *mark);
            if (!held.upToMark)
                co_return false;
            MemoryWipeBus *bus = services.bus ? services.bus : &MemoryWipeBus::instance();
            Q_EMIT bus->wiped(*teamId);
            co_return true;
        }
    }
    if (!conversationId.isEmpty()) {
        auto clearing = clearMemoryWipeLocal(conversationId, services);
        co_await clearing;
        if (services.removeConversation) {
            auto removing = services.removeConversation(conversationId);
            co_await removing;
        }
    }
    if (StaleTeamConversationController *stale = services.staleTeams ? services.staleTeams() : nullptr) {
        auto hiding = stale->addAll({*teamId});
        co_await hiding;
    }
    // Last: a device that goes before this point gets the wipe again at its next sync.
    if (mark && services.recordMark)
        services.recordMark(*teamId, *mark);
    MemoryWipeBus *bus = services.bus ? services.bus : &MemoryWipeBus::instance();
    Q_EMIT bus->wiped(*teamId);
    co_return true;
}

MemoryWipeServices memoryWipeServicesOf(NimSdk &sdk)
{
    MemoryWipeServices services;
    NimSdk *raw = &sdk;
    const std::weak_ptr<const void> life = sdk.lifetime();
    services.localHistory = [raw, life](QString conversationId, qint64 mark) {
        return memoryWipeLocalHistory(raw, life, std::move(conversationId), mark);
    };
    services.dropUpTo = [raw, life](QString conversationId, qint64 mark) {
        return memoryWipeDropUpTo(raw, life, std::move(conversationId), mark);
    };
    services.clearIm = [raw, life](YunxinClearHistoryRequest request) -> QCoro::Task<void> {
        memoryWipeSdkAlive(life);
        return clearYunxinHistoryWith(*raw)(std::move(request));
    };
    // The source answers none for another account's ids, also across a sign-in meanwhile.
    auto ids = std::make_shared<SdkNimConversationIdSource>(sdk);
    services.teamConversationId = [ids](QString teamId) { return ids->teamConversationId(std::move(teamId)); };
    services.removeConversation = [raw, life](QString conversationId) -> QCoro::Task<void> {
        memoryWipeSdkAlive(life);
        return removeMemoryWipeConversation(std::move(conversationId), raw);
    };
    services.appliedMark = [raw, life](QString teamId) -> std::optional<qint64> {
        return life.expired() ? std::nullopt : raw->appliedWipeMark(teamId);
    };
    services.recordMark = [raw, life](QString teamId, qint64 mark) {
        memoryWipeSdkAlive(life);
        raw->recordWipeMark(teamId, mark);
    };
    // The brand names the service's own accounts; an empty list trusts none of them.
    services.isSystemAccount = [](const QString &accountId) {
        return Brand::current().systemSenderKeys().contains(accountId.trimmed().toLower());
    };
    services.staleTeams = [] { return activeStaleTeamController(); };
    return services;
}

NoticeWatch::Subscriber memoryWipeWatchSubscriber(NimSdk &sdk, std::function<MemoryWipeServices()> servicesOf)
{
    NimSdk *raw = &sdk;
    return [raw, servicesOf = std::move(servicesOf)]() -> std::function<void()> {
        NimNotificationService &notices = raw->notificationService();
        const QMetaObject::Connection wire = QObject::connect(
            &notices, &NimNotificationService::customNotificationsReceived, &notices,
            [servicesOf](const QList<NimCustomNotification> &batch) {
                // Each wipe on its own: one that fails does not hold up the others.
                for (const NimCustomNotification &notification : batch) {
                    if (memoryWipeTeamId(notification.content))
                        memoryWipeApplyLogged(notification.content, notification.senderId, servicesOf());
                }
            });
        if (!wire)
            throw StateError(QStringLiteral("自定义通知流不可用"));
        return [wire] { QObject::disconnect(wire); };
    };
}

void bindMemoryWipeNoticeWatch(NimSdk &sdk)
{
    NimSdk *raw = &sdk;
    memoryWipeNoticeWatch().setSubscriber(memoryWipeWatchSubscriber(sdk, [raw] { return memoryWipeServicesOf(*raw); }));
}

} // namespace orvane

#include "moc_chat_memory_wipe.cpp"

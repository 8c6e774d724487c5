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
#include "imsdk/nim_notification_service.h"
#include "imsdk/nim_sdk.h"
#include "imsdk/nim_team_service.h"

#include <memory>

namespace orvane {
namespace {

QString memoryWipeRoleWord(NimTeamMemberRole role)
{
    switch (role) {
    case NimTeamMemberRole::Owner: return QStringLiteral("owner");
    case NimTeamMemberRole::Manager: return QStringLiteral("manager");
    case NimTeamMemberRole::Normal: break;
    }
    return QStringLiteral("member");
}

void memoryWipeSdkAlive(const std::weak_ptr<const void> &life)
{
    if (life.expired())
        throw StateError(QStringLiteral("云信 SDK 已关闭"));
}

QCoro::Task<std::optional<QString>> memoryWipeMemberRole(NimSdk *sdk, std::weak_ptr<const void> life, QString teamId,
                                                         QString accountId)
{
    memoryWipeSdkAlive(life);
    auto asking = sdk->teamService().getTeamMemberListByIds(teamId, NimTeamType::Normal, {accountId});
    const NimResult<QList<NimTeamMember>> answer = co_await asking;
    if (!answer.ok() || !answer.data)
        co_return std::nullopt;
    for (const NimTeamMember &member : *answer.data) {
        if (member.accountId == accountId && member.teamId == teamId && member.inTeam)
            co_return memoryWipeRoleWord(member.memberRole);
    }
    co_return std::nullopt;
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

// Whether the sender may order this device to forget the team's history: a service account,
// or the owner or a manager of the team as the IM service says at arrival. Any account can
// send any other a custom notification, so the content alone proves nothing.
QCoro::Task<bool> memoryWipeSenderMay(QString teamId, QString senderId, MemoryWipeServices services)
{
    const QString sender = senderId.trimmed();
    if (sender.isEmpty())
        co_return false;
    if (services.isSystemAccount && services.isSystemAccount(sender))
        co_return true;
    if (!services.memberRole)
        co_return false;
    auto asking = services.memberRole(std::move(teamId), sender);
    const std::optional<QString> role = co_await asking;
    co_return role && canWipeTeamMemory(*role);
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
    auto deciding = memoryWipeSenderMay(*teamId, senderId, services);
    if (!co_await deciding) {
        debugLog(redact(QStringLiteral("群记忆销毁通知不是群主或管理员发的，忽略 ") + *teamId + QStringLiteral(" ")
                        + senderId.trimmed()));
        co_return false;
    }
    QString conversationId;
    if (services.teamConversationId) {
        auto finding = services.teamConversationId(*teamId);
        conversationId = (co_await finding).value_or(QString()).trimmed();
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
    MemoryWipeBus *bus = services.bus ? services.bus : &MemoryWipeBus::instance();
    Q_EMIT bus->wiped(*teamId);
    co_return true;
}

MemoryWipeServices memoryWipeServicesOf(NimSdk &sdk)
{
    MemoryWipeServices services;
    NimSdk *raw = &sdk;
    const std::weak_ptr<const void> life = sdk.lifetime();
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
    services.memberRole = [raw, life](QString teamId, QString accountId) {
        return memoryWipeMemberRole(raw, life, std::move(teamId), std::move(accountId));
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

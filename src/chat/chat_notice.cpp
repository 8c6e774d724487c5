/*
 * Turns received team-clear notices into a wipe of this device's copy of the conversation. Each
 * message of an SDK batch goes through applyTeamClearNotice, which checks the marks, then the
 * conversation id, then the sender, and only after that calls clearTeamHistoryLocal. The services
 * struct carries the SDK calls, the store and the clock those steps use. The steps are coroutines
 * that take their message and services by value, because the caller's copies may be gone when they
 * resume; the SDK is held by raw pointer and must still exist then.
 */
#include "chat/chat_notice.h"

#include "chat/chat_clear_store.h"
#include "core/base/brand.h"
#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "core/base/json_in.h"
#include "core/base/notice_watch.h"
#include "core/base/redact.h"
#include "imsdk/nim_conversation.h"
#include "imsdk/nim_message_service.h"
#include "imsdk/nim_sdk.h"
#include "imsdk/nim_team_service.h"

#include <QObject>

namespace orvane {
namespace {

bool noticeExtensionMarksClear(const std::optional<QString> &serverExtension)
{
    const QString trimmed = serverExtension.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return false;
    const std::optional<Json> parsed = parseJsonIn(trimmed);
    if (!parsed || !parsed->is_object())
        return false;
    const auto mark = parsed->find("team_clear");
    // Only the integer 1: not the text "1", not true, not 1.5.
    return mark != parsed->end() && mark->is_number_integer() && *mark == 1;
}

// The local team record is asked first. When that fails or names a blank owner, the cloud's answer
// replaces it entirely, even if the cloud call failed too; an owner still unknown then gives none.
QCoro::Task<std::optional<QString>> noticeTeamOwner(NimSdk *sdk, QString teamId, NimConversationType type)
{
    const NimTeamType teamType = type == NimConversationType::SuperTeam ? NimTeamType::Super : NimTeamType::Normal;
    auto local = sdk->teamService().getTeamInfo(teamId, teamType);
    NimResult<NimTeam> team = co_await local;
    if (!team.ok() || !team.data || team.data->ownerAccountId.trimmed().isEmpty()) {
        auto cloud = sdk->teamService().getCloudTeamInfo(teamId, teamType);
        team = co_await cloud;
    }
    if (!team.ok() || !team.data)
        co_return std::nullopt;
    const QString owner = team.data->ownerAccountId.trimmed();
    co_return owner.isEmpty() ? std::nullopt : std::optional<QString>(owner);
}

// The end of the line for failures: the watch does not await this task, so an exception leaving it
// would reach nobody. The failure text is redacted before it is logged.
QCoro::Task<void> noticeApplyLogged(NimMessage message, TeamClearNoticeServices services)
{
    try {
        auto apply = applyTeamClearNotice(std::move(message), std::move(services));
        co_await apply;
    } catch (...) {
        debugLog(QStringLiteral("群清空本地清理失败: ") + redact(failureText(std::current_exception())));
    }
}

} // namespace

bool isTeamClearNotice(const std::optional<QString> &serverExtension, const std::optional<QString> &text, bool isTip)
{
    // Each mark counts 1. A tip with the notice text but no extension makes 0 + 1 + 1 = 2 and
    // passes; an ordinary text message with the same words makes 1 and does not.
    const int held = int(noticeExtensionMarksClear(serverExtension))
                     + int(text.value_or(QString()).trimmed() == kTeamClearNoticeText) + int(isTip);
    return held >= 2;
}

QCoro::Task<void> clearTeamHistoryLocal(QString conversationId, TeamClearNoticeServices services)
{
    const QString id = conversationId.trimmed();
    if (id.isEmpty())
        throw StateError(QStringLiteral("缺少云信会话 id"));
    if (!services.clearIm)
        throw StateError(kChatClearFailedText);
    YunxinClearHistoryRequest request;
    request.conversationId = id;
    request.deleteRoam = false;
    request.onlineSync = false;
    auto clear = services.clearIm(request);
    co_await clear;
    // Reached only when the clear ended without an exception, so no clear time is recorded for a
    // history that was not cleared.
    ChatClearStore *store = services.clearStore ? services.clearStore : &ChatClearStore::instance();
    const Clock &clock = services.clock ? *services.clock : systemClock();
    // The account is the part of the id before the first bar: "me|2|77" gives "me".
    const QString accid = id.section(QLatin1Char('|'), 0, 0);
    auto mark = store->mark(accid, id, clock.nowMicros());
    co_await mark;
}

QCoro::Task<bool> applyTeamClearNotice(NimMessage message, TeamClearNoticeServices services)
{
    const bool team = message.conversationType == NimConversationType::Team
                      || message.conversationType == NimConversationType::SuperTeam;
    const QString conversationId = message.conversationId.trimmed();
    if (!team || conversationId.isEmpty()
        || !isTeamClearNotice(message.serverExtension, message.text, message.messageType == NimMessageType::Tip))
        co_return false;
    const std::optional<NimConversationIdParts> parts = splitNimConversationId(conversationId);
    // The owner is looked up with the id's target and type, so an id whose type disagrees with the
    // message's is turned away before that lookup.
    if (!parts || parts->type != message.conversationType)
        co_return false;
    // Every member's client wipes its copy on this notice: only the team's owner (or the
    // service) may make it do so.
    const QString sender = message.senderId.trimmed();
    // System accounts are tested first, which spares them the owner lookup. A blank sender passes
    // neither test, so it cannot match a blank or unknown owner.
    bool speaks = !sender.isEmpty() && services.isSystemAccount && services.isSystemAccount(sender);
    if (!speaks && !sender.isEmpty() && services.teamOwner) {
        auto owner = services.teamOwner(parts->targetId, parts->type);
        const std::optional<QString> ownerId = co_await owner;
        // An unknown owner counts as a refusal: the history stays when nobody can confirm who may
        // clear it.
        speaks = ownerId && *ownerId == sender;
    }
    if (!speaks) {
        debugLog(redact(QStringLiteral("群清空通知不是群主发的，忽略 ") + conversationId));
        co_return false;
    }
    auto clear = clearTeamHistoryLocal(conversationId, std::move(services));
    co_await clear;
    co_return true;
}

TeamClearNoticeServices teamClearNoticeServicesOf(NimSdk &sdk)
{
    TeamClearNoticeServices services;
    services.clearIm = clearYunxinHistoryWith(sdk);
    NimSdk *raw = &sdk;
    services.teamOwner = [raw](QString teamId, NimConversationType type) {
        return noticeTeamOwner(raw, std::move(teamId), type);
    };
    // The brand names the service's own accounts; an empty list trusts none of them.
    services.isSystemAccount = [](const QString &accountId) {
        return Brand::current().systemSenderKeys().contains(accountId.trimmed().toLower());
    };
    return services;
}

void bindTeamClearNoticeWatch(NimSdk &sdk)
{
    NimSdk *raw = &sdk;
    // The watch gets a function that subscribes and hands back the one that unsubscribes. With the
    // message service as the connection's context object, Qt also drops the connection when that
    // service is destroyed.
    teamClearNoticeWatch().setSubscriber([raw]() -> std::function<void()> {
        NimMessageService &messages = raw->messageService();
        // The tasks are not awaited: a QCoro task starts at once and runs on after its handle is
        // dropped, so the loop goes to the next message as soon as one suspends.
        const QMetaObject::Connection wire = QObject::connect(
            &messages, &NimMessageService::messagesReceived, &messages, [raw](const QList<NimMessage> &batch) {
                // Each message on its own: one that fails does not hold up the others.
                for (const NimMessage &message : batch)
                    noticeApplyLogged(message, teamClearNoticeServicesOf(*raw));
            });
        if (!wire)
            throw StateError(QStringLiteral("收消息流不可用"));
        return [wire] { QObject::disconnect(wire); };
    });
}

} // namespace orvane

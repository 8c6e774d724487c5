/*
 * Works out how a team conversation ended by asking one source after another and stopping at the
 * first that decides. Each source is turned into clues, a pure classifier maps a clue to an exit
 * kind, and Ended doubles as "not decided yet". The search takes the SDK's lifetime token before
 * its first await and tests it before each later query, since the SDK may close in between. A 416
 * answer travels as ReconcileCloudBlocked and ends the search, while other error codes and
 * standard exceptions merely count as no evidence.
 */
#include "im/teams/team_reconcile_exit.h"

#include "core/base/debug_log.h"
#include "im/read/nim_message_mapping.h"
#include "imsdk/nim_message_service.h"
#include "imsdk/nim_sdk.h"
#include "imsdk/nim_team_service.h"

#include <memory>

namespace orvane {
// Named rather than anonymous: coroutine frames of exported functions hold these types.
namespace reconcile_detail {

constexpr int kReconcileBlockedCode = 416;
constexpr int kReconcileNoticeLimit = 30;

// A notification says nothing about the team's record, so teamEffective stays unset and only the
// code and the accounts can decide.
ReconcileExitClue reconcileClueOf(const std::optional<NimAttachment> &attachment)
{
    const NimExitNotice notice = exitNoticeFromAttachment(attachment);
    return ReconcileExitClue{notice.code, notice.accountIds, std::nullopt};
}

// The SDK may have closed while an earlier step was awaited: `life` is its lifetime token,
// taken before the first await.
bool reconcileNimReady(NimSdk *sdk, const std::weak_ptr<const void> &life)
{
    try {
        // The token is tested before the pointer is used, since the pointer alone cannot show that
        // the SDK has closed.
        return sdk && !life.expired() && sdk->isInitialized();
    } catch (...) {
        return false;
    }
}

QCoro::Task<QList<std::optional<NimAttachment>>> loadLocalNoticeAttachments(NimSdk *sdk, std::weak_ptr<const void> life,
                                                                          QString conversationId)
{
    QList<std::optional<NimAttachment>> attachments;
    if (!reconcileNimReady(sdk, life))
        co_return attachments;
    NimMessageListOption option;
    option.conversationId = conversationId;
    option.limit = kReconcileNoticeLimit;
    option.direction = NimQueryDirection::Descending;
    option.onlyLocal = true;
    const NimResult<QList<NimMessage>> result = co_await sdk->messageService().getMessageList(option);
    // 416 is singled out before the general test because it must stop the whole search, whereas
    // other error codes only yield an empty list.
    if (result.code == kReconcileBlockedCode) {
        debugLog(QStringLiteral("reconcile cloud blocked code=416"));
        throw ReconcileCloudBlocked();
    }
    if (!result.ok())
        co_return attachments;
    for (const NimMessage &message : result.data.value_or(QList<NimMessage>()))
        attachments.append(message.attachment);
    co_return attachments;
}

// Both flags false means that nothing was learned: the read failed, returned no team or found the
// team valid.
struct TeamEffectiveRead
{
    bool blocked = false;
    bool dissolved = false;
};

QCoro::Task<TeamEffectiveRead> readTeamEffective(NimSdk *sdk, QString teamId, NimTeamType teamType, bool cloud)
{
    try {
        NimTeamService &teams = sdk->teamService();
        NimResult<NimTeam> result;
        if (cloud)
            result = co_await teams.getCloudTeamInfo(teamId, teamType);
        else
            result = co_await teams.getTeamInfo(teamId, teamType);
        if (result.code == kReconcileBlockedCode) {
            debugLog(QStringLiteral("reconcile cloud blocked code=416"));
            co_return TeamEffectiveRead{true, false};
        }
        if (!result.ok() || !result.data)
            co_return TeamEffectiveRead{};
        co_return TeamEffectiveRead{false, !result.data->isValidTeam};
    } catch (const std::exception &failure) {
        // A thrown failure weighs no more than a missing record, so after a failed local read the
        // cloud can still be asked.
        debugLog(QStringLiteral("reconcile team info skipped: ") + failureText(failure));
        co_return TeamEffectiveRead{};
    }
}

std::weak_ptr<const void> reconcileLifeOf(NimSdk *sdk) { return sdk ? sdk->lifetime() : std::weak_ptr<const void>(); }

// Yields false or none, never true: a valid local record does not end the probe, and the cloud is
// still asked if allowed.
QCoro::Task<std::optional<bool>> probeTeamEffectiveWhileLive(NimSdk *sdk, std::weak_ptr<const void> life, QString teamId,
                                                             NimTeamType teamType, bool allowCloud)
{
    if (!reconcileNimReady(sdk, life))
        co_return std::nullopt;
    const TeamEffectiveRead local = co_await readTeamEffective(sdk, teamId, teamType, false);
    if (local.blocked)
        throw ReconcileCloudBlocked();
    if (local.dissolved)
        co_return false;
    // Readiness is tested again because the SDK may have closed during the local read.
    if (allowCloud && reconcileNimReady(sdk, life)) {
        const TeamEffectiveRead cloud = co_await readTeamEffective(sdk, teamId, teamType, true);
        if (cloud.blocked)
            throw ReconcileCloudBlocked();
        if (cloud.dissolved)
            co_return false;
    }
    co_return std::nullopt;
}

} // namespace reconcile_detail

using reconcile_detail::loadLocalNoticeAttachments;
using reconcile_detail::probeTeamEffectiveWhileLive;
using reconcile_detail::reconcileLifeOf;
using reconcile_detail::readTeamEffective;
using reconcile_detail::reconcileClueOf;
using reconcile_detail::reconcileNimReady;
using reconcile_detail::TeamEffectiveRead;

TeamExitKind classifyReconcileExit(const ReconcileExitClue &clue, const QString &selfAccountId)
{
    const QString self = selfAccountId.trimmed();
    QStringList targets;
    for (const QString &id : clue.targetIds) {
        if (!id.trimmed().isEmpty())
            targets.append(id.trimmed());
    }
    // A blank own id never matches, so without it only the dissolve codes and teamEffective can
    // decide.
    const bool namesSelf = !self.isEmpty() && targets.contains(self);
    const int type = clue.type.value_or(-1);
    // Codes for being removed or leaving count only when the notice names this account: type 1
    // with targets {"a"} and self "b" concerns somebody else and falls through to the last line,
    // giving Ended if teamEffective is unset.
    if ((type == 1 || type == 402) && namesSelf)
        return TeamExitKind::Kicked;
    if (type == 4 || type == 405)
        return TeamExitKind::Dissolved;
    if ((type == 2 || type == 403) && namesSelf)
        return TeamExitKind::Left;
    // Only a known false counts; an empty optional compares unequal to false and gives Ended.
    return clue.teamEffective == false ? TeamExitKind::Dissolved : TeamExitKind::Ended;
}

TeamExitKind firstConclusiveReconcileKind(const QList<ReconcileExitClue> &clues, const QString &selfAccountId,
                                          std::optional<bool> teamEffective)
{
    for (const ReconcileExitClue &clue : clues) {
        const TeamExitKind kind = classifyReconcileExit(clue, selfAccountId);
        if (kind != TeamExitKind::Ended)
            return kind;
    }
    // With no clue deciding, a clue without code or targets leaves teamEffective as the sole
    // criterion.
    return classifyReconcileExit(ReconcileExitClue{std::nullopt, {}, teamEffective}, selfAccountId);
}

QCoro::Task<std::optional<bool>> probeReconcileTeamEffective(NimSdk *sdk, QString teamId, NimTeamType teamType,
                                                             bool allowCloud)
{
    return probeTeamEffectiveWhileLive(sdk, reconcileLifeOf(sdk), std::move(teamId), teamType, allowCloud);
}

QCoro::Task<ReconcileExitResolution> resolveReconcileExit(NimSdk *sdk, bool allowCloud,
                                                          std::optional<NimAttachment> lastAttachment,
                                                          QString conversationId, QString selfAccountId,
                                                          QString teamId, NimTeamType teamType)
{
    const std::weak_ptr<const void> life = reconcileLifeOf(sdk);
    QList<ReconcileExitClue> clues{reconcileClueOf(lastAttachment)};
    TeamExitKind kind = firstConclusiveReconcileKind(clues, selfAccountId);
    // A deciding last message ends the search before any messages or team records are queried.
    if (kind != TeamExitKind::Ended)
        co_return ReconcileExitResolution{kind, false};

    if (!conversationId.trimmed().isEmpty()) {
        bool blocked = false;
        try {
            const auto attachments = co_await loadLocalNoticeAttachments(sdk, life, conversationId);
            for (const auto &attachment : attachments)
                clues.append(reconcileClueOf(attachment));
        } catch (const ReconcileCloudBlocked &) {
            // The throw came before any notice was added, so the clues still hold just the
            // undecided first one: the outcome is Ended with cloudBlocked set, and the team record
            // is not asked for.
            blocked = true;
        } catch (const std::exception &failure) {
            debugLog(QStringLiteral("reconcile notices skipped: ") + failureText(failure));
        }
        if (blocked)
            co_return ReconcileExitResolution{firstConclusiveReconcileKind(clues, selfAccountId), true};
    }
    kind = firstConclusiveReconcileKind(clues, selfAccountId);
    if (kind != TeamExitKind::Ended)
        co_return ReconcileExitResolution{kind, false};

    std::optional<bool> effective;
    bool cloudBlocked = false;
    try {
        effective = co_await probeTeamEffectiveWhileLive(sdk, life, teamId, teamType, allowCloud);
    } catch (const ReconcileCloudBlocked &) {
        cloudBlocked = true;
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("reconcile team info skipped: ") + failureText(failure));
    }
    // No clue has decided by now, so `effective` settles it: false gives Dissolved, and none, also
    // after a 416, gives Ended.
    co_return ReconcileExitResolution{firstConclusiveReconcileKind(clues, selfAccountId, effective), cloudBlocked};
}

} // namespace orvane

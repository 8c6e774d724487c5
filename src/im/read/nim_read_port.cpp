/*
 * Carries out conversation reads and changes through the IM SDK as coroutines. Port methods hand
 * their shared state to a helper and return its task. The helpers reach the SDK through
 * State::liveSdk, which refuses once the client is gone, and pass the SDK's result to
 * nim_read::ensure with the name of the step. The state is passed by value, so a running task
 * holds its own share and does not need the port object.
 */
#include "im/read/nim_read_port.h"

#include "core/base/instant_millis.h"
#include "im/read/nim_read_port_state.h"
#include "im/housekeeping/stale_purge_schedule.h"
#include "im/teams/team_exit_log.h"
#include "im/teams/team_reconcile_joined.h"
#include "imsdk/nim_codes.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_failure.h"
#include "imsdk/nim_sdk.h"
#include "imsdk/nim_settings_service.h"

namespace orvane {
namespace {

// Parameters are taken by value because a coroutine can outlive its caller's variables; a
// reference could dangle after the first wait.
QCoro::Task<int> readPortUnreadTotal(nim_port::PortState state, bool localOnly)
{
    const NimResult<int> result =
        co_await state->capRead(localOnly, state->conversations(localOnly).getTotalUnreadCount());
    nim_read::ensure(result.ok(), nim_step::kUnread, result.code, result.desc);
    // A successful answer without data counts as zero unread.
    co_return result.data.value_or(0);
}

// Mutes or unmutes one peer. nimTypeCode matters only for teams, where 3 selects a super team and
// any other code a normal one.
QCoro::Task<void> readPortMute(nim_port::PortState state, bool muted, int nimTypeCode, QString peerId, bool team)
{
    // Checked before the SDK is touched. Since this is a coroutine, the exception reaches the
    // caller when the task is awaited, not at the call itself.
    if (peerId.isEmpty())
        throw StateError(QStringLiteral("缺少对端"));
    const NimMessageMuteMode mode = muted ? NimMessageMuteMode::On : NimMessageMuteMode::Off;
    NimSettingsService &settings = state->liveSdk().settingsService();
    // Declared outside the branches so that one check below covers both the team and the
    // peer-to-peer call.
    NimStatus result;
    if (team) {
        const NimTeamType type = nimTypeCode == 3 ? NimTeamType::Super : NimTeamType::Normal;
        result = co_await settings.setTeamMessageMuteMode(peerId, type, mode);
    } else {
        result = co_await settings.setP2pMessageMuteMode(peerId, mode);
    }
    nim_read::ensure(result.ok(), nim_step::kMute, result.code, result.desc);
}

// Makes at most two attempts to set the flag, with a creation between them. If the creation fails,
// result still holds the first failure and that is what gets reported; after a retry, the retry's
// outcome counts.
QCoro::Task<void> readPortStickTop(nim_port::PortState state, QString id, bool localOnly, bool stickTop)
{
    NimStatus result = co_await state->conversations(localOnly).stickTopConversation(id, stickTop);
    if (!result.ok()) {
        // A conversation the table does not have yet cannot be stuck on top: make it, then
        // try once more. An existing one (417) keeps the first failure.
        const NimResult<NimConversation> created = co_await state->conversations(localOnly).createConversation(id);
        // The service is fetched anew after each wait. The client may have closed meanwhile, and
        // conversations() then throws instead of handing out a service of a closed SDK.
        if (nimSucceeded(created.code))
            result = co_await state->conversations(localOnly).stickTopConversation(id, stickTop);
    }
    nim_read::ensure(result.ok(), nim_step::kStickTop, result.code, result.desc);
}

// Tells whether the cloud holds a conversation, and when its last message was made.
QCoro::Task<NimCloudConversationLook> readPortLookup(nim_port::PortState state, QString id)
{
    NimConversationService &cloud = state->conversations(false);
    const NimResult<NimConversation> result = co_await state->capRead(false, cloud.getConversation(id));
    // This has to come before ensure: a missing conversation is a valid answer here, not a failed
    // step.
    if (result.code == nimcode::kConversationNotFound)
        co_return NimCloudConversationLook::notExisting();
    nim_read::ensure(result.ok(), nim_step::kLookup, result.code, result.desc);
    // Success without data, or with a blank id, is also treated as not existing.
    if (!result.data || result.data->conversationId.trimmed().isEmpty())
        co_return NimCloudConversationLook::notExisting();
    NimCloudConversationLook look;
    look.exists = true;
    // A creation time of 0 or less is no real time, so lastMessageAt stays unset while exists
    // remains true.
    if (result.data->lastMessage && result.data->lastMessage->messageRefer.createTime > 0)
        look.lastMessageAt = instantFromMillis(result.data->lastMessage->messageRefer.createTime);
    co_return look;
}

} // namespace

NimReadPort::~NimReadPort() = default;

SdkNimReadPort::State::State(NimSdk &sdk, const Clock &clock, TimerSource &timers, StaleTeamPurgeSchedule &schedule,
                             TeamExitLog &exitLog)
    : clock(clock), timers(timers), schedule(schedule), exitLog(exitLog),
      joined(std::make_unique<JoinedTeamReader>(sdk, timers)), sdk(sdk), sdkLife(sdk.lifetime())
{
}

// Destroying the owned JoinedTeamReader needs its full type, which this file includes.
SdkNimReadPort::State::~State() = default;

// Call this right before each use of the SDK and do not keep the reference across a wait. A closed
// client shows up as an SDK exception with the cancelled code, so callers can handle it like other
// SDK failures.
NimSdk &SdkNimReadPort::State::liveSdk() const
{
    if (sdkGone())
        throw NimSdkException(nimcode::kCancelled, QStringLiteral("the client closed"));
    return sdk;
}

// Chooses between the local and the cloud conversation service. Going through liveSdk gives each
// caller the closed-client check.
NimConversationService &SdkNimReadPort::State::conversations(bool localOnly) const
{
    NimSdk &live = liveSdk();
    return localOnly ? live.localConversationService() : live.conversationService();
}

namespace nim_port {

// Sits in nim_port rather than in the unnamed namespace, so code outside this file that holds the
// state can delete a conversation without the port.
QCoro::Task<void> deleteConversation(PortState state, QString id, bool localOnly)
{
    const NimStatus result = co_await state->conversations(localOnly).deleteConversation(id, false);
    nim_read::ensure(result.ok(), nim_step::kDelete, result.code, result.desc);
}

} // namespace nim_port

// deps.sdk must be set, as it is dereferenced unchecked. The other dependencies may be null and
// then fall back to the program-wide clock, timers, purge schedule and exit log.
SdkNimReadPort::SdkNimReadPort(NimReadPortDeps deps)
    : state_(std::make_shared<State>(*deps.sdk, deps.clock ? *deps.clock : systemClock(),
                                     deps.timers ? *deps.timers : systemTimers(),
                                     deps.purgeSchedule ? *deps.purgeSchedule : staleTeamPurge(),
                                     deps.exitLog ? *deps.exitLog : TeamExitLog::instance()))
{
}

SdkNimReadPort::~SdkNimReadPort() = default;

QCoro::Task<QList<ConversationSummary>> SdkNimReadPort::listConversations(bool localOnly, QString selfAccid)
{
    // Not a coroutine itself: it only forwards the helper's task, and moving selfAccid avoids a
    // copy on the way.
    return nim_port::listConversations(state_, localOnly, std::move(selfAccid));
}

QCoro::Task<MessagesPage> SdkNimReadPort::listMessages(std::optional<Instant> before, ConversationSummary conversation,
                                                       int limit, bool localOnly, ChatHistory held)
{
    return nim_port::listMessages(state_, before, std::move(conversation), limit, localOnly, std::move(held));
}

QCoro::Task<int> SdkNimReadPort::unreadTotal(bool localOnly) { return readPortUnreadTotal(state_, localOnly); }

QCoro::Task<void> SdkNimReadPort::markConversationRead(QString nimConversationId, bool localOnly)
{
    return nim_port::markConversationRead(state_, std::move(nimConversationId), localOnly);
}

QCoro::Task<void> SdkNimReadPort::setConversationMuted(bool muted, int nimTypeCode, QString peerId, bool team)
{
    return readPortMute(state_, muted, nimTypeCode, std::move(peerId), team);
}

QCoro::Task<void> SdkNimReadPort::stickTopConversation(QString nimConversationId, bool localOnly, bool stickTop)
{
    return readPortStickTop(state_, std::move(nimConversationId), localOnly, stickTop);
}

QCoro::Task<void> SdkNimReadPort::deleteConversation(QString nimConversationId, bool localOnly)
{
    return nim_port::deleteConversation(state_, std::move(nimConversationId), localOnly);
}

QCoro::Task<NimCloudConversationLook> SdkNimReadPort::lookupCloudConversation(QString nimConversationId)
{
    return readPortLookup(state_, std::move(nimConversationId));
}

// Answers at once from the set kept in the state, without asking the SDK. lookupCloudConversation
// is the call that asks the cloud.
bool SdkNimReadPort::knowsCloudConversation(const QString &nimConversationId) const
{
    return state_->knownCloudConversations.contains(nimConversationId);
}

// Short form for callers with only an SDK; the dependencies left unset get the constructor's
// defaults.
std::shared_ptr<SdkNimReadPort> createNimReadPort(NimSdk &sdk)
{
    NimReadPortDeps deps;
    deps.sdk = &sdk;
    return createNimReadPort(deps);
}

std::shared_ptr<SdkNimReadPort> createNimReadPort(NimReadPortDeps deps)
{
    return std::make_shared<SdkNimReadPort>(deps);
}

} // namespace orvane

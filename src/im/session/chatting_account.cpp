/*
 * Tells the native host which conversation is open. A conversation row is first turned into a
 * watch (account and session type); the sync object keeps the watch of the latest holder together
 * with the foreground flag. Each change to either goes through push(), which works out the call
 * that now applies and sends it if it differs from the last one recorded.
 */
#include "im/session/chatting_account.h"

#include "core/records/conversation_summary.h"
#include "core/base/debug_log.h"
#include "im/session/nim_conversation_ids.h"

namespace orvane {
namespace {

std::optional<QString> chattingSessionTypeOf(int typeCode)
{
    switch (typeCode) {
    case kNimConversationP2p:
        return QStringLiteral("p2p");
    case kNimConversationTeam:
        return QStringLiteral("team");
    case kNimConversationSuperTeam:
        return QStringLiteral("superTeam");
    default:
        return std::nullopt;
    }
}

// Trimmed, unless blank or "all" (which names nobody in particular).
std::optional<QString> chattingUsable(const QString &value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("all"))
        return std::nullopt;
    return trimmed;
}

} // namespace

ChattingHost::~ChattingHost() = default;

std::optional<ChattingWatch> chattingWatchOf(const ConversationSummary &conversation, int typeCode)
{
    const std::optional<QString> type = chattingSessionTypeOf(typeCode);
    if (!type)
        return std::nullopt;
    QString target;
    const QString nimId = conversation.nimConversationId.value_or(QString()).trimmed();
    if (!nimId.isEmpty()) {
        // The last part is the target: "me|1|bob" gives "bob". An id that does not parse leaves
        // the target empty, and chattingUsable() then rejects it.
        if (const auto parsed = parseNimConversationId(nimId))
            target = parsed->last;
    }
    const QString own = typeCode == kNimConversationP2p ? conversation.peer.accid
                                                        : conversation.peer.teamId.value_or(QString());
    // The row's own peer data wins; the target from the conversation id is used when that is blank
    // or "all".
    std::optional<QString> account = chattingUsable(own);
    if (!account)
        account = chattingUsable(target);
    if (!account)
        return std::nullopt;
    return ChattingWatch{*account, *type};
}

ChattingAccountCall chattingAccountCall(bool foreground, const std::optional<ChattingWatch> &watch)
{
    // An empty result is the clearing call, so background, no watch and an unusable watch all look
    // the same to the host.
    if (!foreground || !watch)
        return {};
    const QString account = watch->account.trimmed();
    const QString type = watch->sessionType.trimmed();
    if (account.isEmpty() || account == QLatin1String("all"))
        return {};
    if (type != QLatin1String("p2p") && type != QLatin1String("team") && type != QLatin1String("superTeam"))
        return {};
    return ChattingAccountCall{account, type};
}

ChattingAccountSync::ChattingAccountSync(std::shared_ptr<ChattingHost> host) : host_(std::move(host)) {}

ChattingAccountSync &ChattingAccountSync::instance()
{
    static ChattingAccountSync sync;
    return sync;
}

void ChattingAccountSync::hold(const void *holder, const ChattingWatch &watch)
{
    // The latest page wins without the earlier one having released. If page A holds and then page
    // B, A's later release() is ignored.
    holder_ = holder;
    watch_ = watch;
    push();
}

void ChattingAccountSync::release(const void *holder)
{
    if (!holder || holder != holder_)
        return;
    holder_ = nullptr;
    watch_.reset();
    push();
}

void ChattingAccountSync::setForeground(bool foreground)
{
    if (foreground_ == foreground)
        return;
    foreground_ = foreground;
    push();
}

void ChattingAccountSync::push()
{
    // With "bob" open, going to the background sends a clearing call and coming back sends "bob"
    // again, because the watch is kept meanwhile.
    const ChattingAccountCall call = chattingAccountCall(foreground_, watch_);
    if (lastCall_ && *lastCall_ == call)
        return;
    const bool firstCall = !lastCall_;
    // Recorded even when it is not sent: after a first clearing call is swallowed below, a second
    // one equals lastCall_ and stops above.
    lastCall_ = call;
    // The host has nothing to forget before it was told of a conversation.
    if (firstCall && call.clears())
        return;
    try {
        host_->setChattingAccount(call);
    } catch (...) {
        // A host that failed still counts as told: the next change is sent as usual.
        debugLog(QStringLiteral("setChattingAccount failed"));
    }
}

} // namespace orvane

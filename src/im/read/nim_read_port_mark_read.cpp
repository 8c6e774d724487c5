/*
 * Marks one conversation read: it first sees to it that the cloud conversation exists, then runs
 * the four steps of kReadPortMarkSteps one after another. A step that fails is logged and the next
 * one still runs, while a closed SDK ends the sequence without a log line. Ids once seen in the
 * cloud are kept in the shared state, so later marks go straight to the steps.
 */
#include "core/base/debug_log.h"
#include "im/read/nim_read_port_state.h"
#include "im/session/nim_session_log.h"
#include "im/stores/notify_runtime_books.h"
#include "imsdk/nim_codes.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_sdk.h"

namespace orvane {
namespace {

// Answers none when the cloud conversation is known to exist (or the SDK closed meanwhile),
// else the code of creating it (417: it was there after all).
QCoro::Task<std::optional<int>> readPortEnsureCloudConversation(nim_port::PortState state, QString id)
{
    // A known id saves both the lookup and the creation.
    if (state->knownCloudConversations.contains(id))
        co_return std::nullopt;
    try {
        auto lookup = state->conversations(false).getConversation(id);
        const NimResult<NimConversation> found = co_await lookup;
        // Existence needs a successful result with data and a non-blank id. A successful answer
        // without them goes on to the creation and logs nothing.
        if (found.ok() && found.data && !found.data->conversationId.trimmed().isEmpty()) {
            state->knownCloudConversations.insert(id);
            co_return std::nullopt;
        }
        if (!found.ok())
            logNimFailure(QStringLiteral("查询云端会话"), found.code, found.desc);
    } catch (...) {
        // A failed lookup is not final: the creation below still settles it, because an "already
        // exists" answer proves the conversation is there.
        if (!state->sdkGone())
            logNimFailure(QStringLiteral("查询云端会话"), std::nullopt, std::nullopt, std::current_exception());
    }
    // Checked again after the await, since reaching for the service of a closed SDK would throw.
    if (state->sdkGone())
        co_return std::nullopt;
    // Outside the try, so an exception from here reaches the caller, which logs it as a failed
    // creation.
    auto create = state->conversations(false).createConversation(id);
    const NimResult<NimConversation> created = co_await create;
    if (nimSucceeded(created.code) || created.code == nimcode::kAlreadyExists)
        state->knownCloudConversations.insert(id);
    // Answered on success too, so the caller logs each creation that got a code.
    co_return created.code;
}

// Each step pairs a target, cloud or local database, with an action, marking read or clearing the
// unread count.
enum class ReadPortMarkStep { CloudRead, CloudClear, LocalRead, LocalClear };

// Runs a single step and throws when its result is not ok; the loop in
// readPortMarkConversationRead turns that into a log line.
QCoro::Task<void> readPortMarkCall(nim_port::PortState state, ReadPortMarkStep step, QString id)
{
    const bool cloud = step == ReadPortMarkStep::CloudRead || step == ReadPortMarkStep::CloudClear;
    // The parameter is `localOnly`, hence the negation. The service is fetched anew for each step
    // and not used after the await.
    NimConversationService &service = state->conversations(!cloud);
    if (step == ReadPortMarkStep::CloudRead || step == ReadPortMarkStep::LocalRead) {
        NimResult<qint64> result;
        // Only the cloud calls are capped in time; the local ones are awaited as they are.
        if (cloud)
            result = co_await capNimCloud(service.markConversationRead(id), state->timers);
        else
            result = co_await service.markConversationRead(id);
        nim_read::ensure(result.ok(), nim_step::kMarkRead, result.code, result.desc);
        co_return;
    }
    QStringList ids; // no braced list inside a coroutine: GCC 12 miscompiles it
    ids.append(id);
    NimStatus result;
    if (cloud)
        result = co_await capNimCloud(service.clearUnreadCountByIds(ids), state->timers);
    else
        result = co_await service.clearUnreadCountByIds(ids);
    nim_read::ensure(result.ok(), nim_step::kClearUnread, result.code, result.desc);
}

// Opens the log line of a failed step, so the log tells which of the four it was.
QString readPortMarkFailurePrefix(ReadPortMarkStep step)
{
    switch (step) {
    case ReadPortMarkStep::CloudRead: return QStringLiteral("云端会话已读失败");
    case ReadPortMarkStep::CloudClear: return QStringLiteral("云端清空未读失败");
    case ReadPortMarkStep::LocalRead: return QStringLiteral("本地会话已读失败");
    case ReadPortMarkStep::LocalClear: return QStringLiteral("本地清空未读失败");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

QString readPortFlag(bool localOnly) { return localOnly ? QStringLiteral("true") : QStringLiteral("false"); }

// The order they run in: cloud before local and, within each, the read mark before the clearing.
constexpr ReadPortMarkStep kReadPortMarkSteps[] = {ReadPortMarkStep::CloudRead, ReadPortMarkStep::CloudClear,
                                                   ReadPortMarkStep::LocalRead, ReadPortMarkStep::LocalClear};

QCoro::Task<void> readPortMarkConversationRead(nim_port::PortState state, QString id, bool localOnly)
{
    // localOnly selects nothing here: the cloud and the local database are both marked,
    // and the flag only goes into the log lines.
    const QString flag = readPortFlag(localOnly);
    // Done before the first SDK call, so it happens even if every step below fails.
    resetNotifyFold(id);
    try {
        // One cap covers lookup and creation together: with 3 s in all, a lookup that takes 2 s
        // leaves 1 s for creating. Running out lands in the catch below.
        const std::optional<int> code =
            co_await capNimCloud(readPortEnsureCloudConversation(state, id), state->timers);
        if (code) {
            debugLog(QStringLiteral("createConversation nim=") + id + QStringLiteral(" code=") + QString::number(*code)
                     + QStringLiteral(" localOnly=") + flag);
        }
    } catch (...) {
        // The failure is only logged, and the cloud steps are still tried.
        if (!state->sdkGone())
            debugLog(QStringLiteral("云端会话创建失败 nim=") + id + QStringLiteral(" code=")
                     + failureCodeOf(std::current_exception()) + QStringLiteral(" localOnly=") + flag);
    }
    for (const ReadPortMarkStep step : kReadPortMarkSteps) {
        // A closed SDK ends the mark quietly: nothing is left to mark, nor worth a log line.
        if (state->sdkGone())
            co_return;
        try {
            co_await readPortMarkCall(state, step, id);
        } catch (...) {
            // The SDK may have closed during the await, in which case the failure merely follows
            // from that.
            if (state->sdkGone())
                co_return;
            const std::exception_ptr failure = std::current_exception();
            debugLog(readPortMarkFailurePrefix(step) + QStringLiteral(" nim=") + id + QStringLiteral(" code=")
                     + failureCodeOf(failure) + QStringLiteral(" desc=") + nimFailureDesc(failure)
                     + QStringLiteral(" localOnly=") + flag);
        }
    }
}

} // namespace

namespace nim_port {

QCoro::Task<void> markConversationRead(PortState state, QString id, bool localOnly)
{
    // Not a coroutine itself: it moves the arguments into the inner one, whose own copy of `state`
    // keeps the shared state alive.
    return readPortMarkConversationRead(std::move(state), std::move(id), localOnly);
}

} // namespace nim_port
} // namespace orvane

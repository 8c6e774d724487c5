/*
 * Decides who may recall a message, which places stay marked after a reload, and what a failed
 * recall tells the user. canRecallMessage is the local rule, asked before any request. The two
 * failure functions serve different routes: revokeOthersFailureText reads a result value,
 * recallFailureText an exception.
 */
#include "chat/chat_recall.h"

#include "chat/rows/chat_message_kind.h"
#include "chat/screens/chat_recall_notices.h"
#include "chat/select/chat_multi_select.h"
#include "core/transport/core_exception.h"
#include "imsdk/nim_codes.h"

#include <QSet>

namespace orvane {
namespace {

// Tests for the two unsettled states, so any other status, an unfamiliar one included, counts as
// settled.
bool recallSettled(const ChatMessage &message)
{
    return message.status != QLatin1String("pending") && message.status != QLatin1String("failed");
}

} // namespace

bool canRecallMessage(const ChatMessage &message, const QString &selfAccid, Instant now, bool isTeam,
                      const QString &selfRole)
{
    if (chatIsRecalled(message))
        return false;
    // Returns for own messages in every case, so a team owner's role does not extend their own
    // window: an age of 105,000,000 µs passes, 105,000,001 does not. With an empty own id no
    // message counts as own.
    if (!selfAccid.isEmpty() && message.senderAccid == selfAccid)
        // A message dated ahead of the local clock stays recallable: the clock may be behind.
        return recallSettled(message) && now - message.sentAt <= kRecallWindowMicros;
    if (!isTeam)
        return false;
    if (selfRole != QLatin1String("owner") && selfRole != QLatin1String("manager"))
        return false;
    return recallSettled(message);
}

QList<ChatRecallLine> recallNoticesForDropped(bool enabled, const QString &selfAccid, const ChatHistory &incoming,
                                              const ChatHistory &current)
{
    if (!enabled)
        return {};
    QSet<QString> kept;
    // All incoming keys are gathered first, so a recalled message that merely moved within the
    // list gets no notice line.
    for (const SharedChatMessage &message : incoming)
        kept.insert(chatSelectKey(*message));
    QList<ChatRecallLine> lines;
    for (const SharedChatMessage &message : current) {
        if (!chatIsRecalled(*message))
            continue;
        const QString anchor = chatSelectKey(*message);
        if (kept.contains(anchor))
            continue;
        rememberRecallNotice(lines, ChatRecallLine{anchor, message->sentAt, recallHintFor(*message, selfAccid)});
    }
    return lines;
}

std::optional<QString> revokeOthersFailureText(const RevokeOthersResult &result)
{
    if (result.ok)
        return std::nullopt;
    if (result.missing)
        return QStringLiteral("云信没有这条消息，无法撤回");
    // An absent code is read as 0. The missing flag has been answered above and so outranks any
    // code.
    const int code = result.code.value_or(0);
    if (code == nimcode::kRevokeNoPermission || code == nimcode::kRevokeNotOwnMessage)
        return QStringLiteral("没有权限撤回这条消息");
    if (code == nimcode::kRevokeWindowPassed)
        return QStringLiteral("已超过可撤回时间，不能撤回");
    return QStringLiteral("撤回失败，请稍后重试");
}

QString recallFailureText(const std::exception_ptr &failure)
{
    try {
        // Rethrowing is the way to learn the exception's type. A null pointer, another type or
        // another status all end in the general text below.
        if (failure)
            std::rethrow_exception(failure);
    } catch (const CoreException &e) {
        switch (e.status()) {
        case 409:
            return QStringLiteral("超过 2 分钟，不能撤回");
        case 404:
            return QStringLiteral("消息不存在");
        case 403:
            return QStringLiteral("只能撤回自己发的消息");
        default:
            break;
        }
    } catch (...) {
    }
    return QStringLiteral("撤回失败，请稍后重试");
}

} // namespace orvane

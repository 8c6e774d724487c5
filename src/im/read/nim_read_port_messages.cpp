#include "im/read/nim_message_mapping.h"
#include "im/read/nim_read_port_state.h"
#include "imsdk/nim_message_records.h"
#include "imsdk/nim_message_service.h"
#include "imsdk/nim_sdk.h"

#include <algorithm>

namespace orvane {
namespace {

constexpr int kReadPortMaxMessages = 100;

qint64 readPortMillisOf(Instant at)
{
    // Rounded down, also before the epoch.
    return at >= 0 ? at / 1000 : -((-at + 999) / 1000);
}

// One descending SDK query, mapped and put oldest first.
struct ReadPortAnswer
{
    int answered = 0;
    QList<ChatMessage> oldestFirst;
};

QCoro::Task<ReadPortAnswer> readPortQuery(nim_port::PortState state, NimMessageListOption option)
{
    const bool localOnly = option.onlyLocal;
    NimMessageService &service = state->liveSdk().messageService();
    const NimResult<QList<NimMessage>> result = co_await state->capRead(localOnly, service.getMessageList(option));
    nim_read::ensure(result.ok(), nim_step::kHistory, result.code, result.desc);
    ReadPortAnswer answer;
    const QList<NimMessage> messages = result.data.value_or(QList<NimMessage>());
    answer.answered = int(messages.size());
    answer.oldestFirst.reserve(messages.size());
    for (auto it = messages.crbegin(); it != messages.crend(); ++it)
        answer.oldestFirst.append(messageFromNim(nimMessageFields(*it, nimMessageKindName(it->messageType))));
    co_return answer;
}

QList<ChatMessage> readPortWithoutHeld(const QList<ChatMessage> &messages, const ChatHistory &held)
{
    QList<ChatMessage> fresh;
    for (const ChatMessage &message : messages) {
        const bool known = std::any_of(held.cbegin(), held.cend(), [&](const SharedChatMessage &mine) {
            return sameChatMessage(*mine, message);
        });
        if (!known)
            fresh.append(message);
    }
    return fresh;
}

QCoro::Task<MessagesPage> readPortListMessages(nim_port::PortState state, std::optional<Instant> before, ConversationSummary conversation,
                                       int limit, bool localOnly, ChatHistory held)
{
    const QString id = conversation.nimConversationId.value_or(QString());
    if (id.isEmpty())
        throw StateError(QStringLiteral("缺少云信会话 id"));
    const int wanted = std::clamp(limit, 1, kReadPortMaxMessages);

    NimMessageListOption option;
    option.conversationId = id;
    option.direction = NimQueryDirection::Descending;
    option.onlyLocal = localOnly;
    option.limit = wanted;
    if (!before) {
        const ReadPortAnswer answer = co_await readPortQuery(state, option);
        co_return MessagesPage{answer.answered >= wanted, answer.oldestFirst};
    }

    const qint64 endMs = readPortMillisOf(*before);
    if (endMs <= 0)
        co_return MessagesPage{}; // nothing is older than the epoch; the SDK reads 0 as "no end"

    // The page ends at the oldest shown time itself, not a millisecond before it: a burst of
    // messages can share that millisecond and some of them may not be shown yet. The shown
    // ones come back and are dropped, so the query asks for that many more.
    const auto atOrBefore = std::count_if(held.cbegin(), held.cend(), [&](const SharedChatMessage &mine) {
        return readPortMillisOf(mine->sentAt) <= endMs;
    });
    option.endTime = endMs;
    option.limit = int(std::min<qint64>(kReadPortMaxMessages, wanted + atOrBefore));
    ReadPortAnswer answer = co_await readPortQuery(state, option);
    QList<ChatMessage> fresh = readPortWithoutHeld(answer.oldestFirst, held);
    bool full = answer.answered >= option.limit;

    if (fresh.isEmpty() && full && endMs > 1) {
        // More shown messages in that millisecond than one query carries: step past it
        // rather than answer the same shown messages for ever.
        option.endTime = endMs - 1;
        option.limit = wanted;
        answer = co_await readPortQuery(state, option);
        fresh = readPortWithoutHeld(answer.oldestFirst, held);
        full = answer.answered >= option.limit;
    }
    if (fresh.size() > wanted) {
        fresh = fresh.mid(fresh.size() - wanted); // the newest ones border what is shown
        full = true;
    }
    co_return MessagesPage{full, fresh};
}

} // namespace

namespace nim_port {

QCoro::Task<MessagesPage> listMessages(PortState state, std::optional<Instant> before, ConversationSummary conversation,
                                       int limit, bool localOnly, ChatHistory held)
{
    return readPortListMessages(std::move(state), before, std::move(conversation), limit, localOnly, std::move(held));
}

} // namespace nim_port
} // namespace orvane

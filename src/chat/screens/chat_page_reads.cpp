/*
 * Marks the open conversation as read and refreshes the read receipts of the user's own messages.
 * syncReadState decides which: a cursor that needs marking leads to markRead, otherwise
 * refreshOwnReceipts runs at its limited pace. markRead resolves the IM conversation id and hands
 * four steps to settleOpenedRead: the core report, the IM mark, the list update and the receipts.
 * The core report and the receipts share resolveCoreCid, which remembers the id it finds in
 * coreCid_.
 */
#include "chat/screens/chat_page_state.h"

#include "chat/screens/chat_need_friend.h"

#include "chat/screens/chat_message_list_model.h"
#include "chat/screens/chatting_route_hold.h"
#include "ui/nav/page_stack.h"
#include "core/api/core_client.h"
#include "core/transport/core_exception.h"
#include "core/base/debug_log.h"
#include "core/base/redact.h"
#include "im/read/nim_read_port.h"
#include "im/read/read_receipts.h"
#include "im/read/read_sync.h"
#include "im/read/unread_hold.h"
#include "im/session/nim_conversation_ids.h"
#include "im/session/nim_session.h"

namespace orvane {
namespace {

// Compared with clock().nowMicros(), so 2'000'000 is two seconds.
constexpr Instant kReceiptsEveryMicros = 2'000'000;

QCoro::Task<void> readsNothing() { co_return; }

} // namespace

// Pass a non-null pointer: rethrowing a null one is undefined, which is why resolveCoreCid tests
// failure first.
bool needsAddFriend(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CoreException &e) {
        // The status alone is not enough: a 403 with another text is not taken as a missing
        // friendship.
        return e.status() == 403 && e.message().trimmed() == kNeedFriendText;
    } catch (...) {
        return false;
    }
}

bool ChatPageState::mayMarkReadNow() const
{
    // No route counts as current, so then only the foreground state decides. A page covered by
    // another marks nothing as read.
    const PageRoute *route = chattingHold_->route();
    return (!route || route->isCurrent()) && isForegroundState(lifecycle_);
}

QCoro::Task<void> ChatPageState::syncReadState()
{
    if (!mounted() || !mayMarkReadNow())
        co_return;
    const std::optional<QString> cursor = chatReadCursor(messages_, params_.conversation.lastServerMsgId);
    if (chatReadNeedsMark(readMarked_, readCursor_, cursor)) {
        readMarked_ = true;
        // Set before the mark goes out: a poll pass meanwhile with the same cursor sends nothing.
        readCursor_ = cursor;
        auto mark = markRead();
        co_await mark;
    } else {
        auto receipts = refreshOwnReceipts(false);
        co_await receipts;
    }
}

QCoro::Task<void> ChatPageState::markOpenedRead()
{
    try {
        auto sync = syncReadState();
        co_await sync;
    } catch (...) {
        // Background work of the page: a failed mark waits for the next sync.
    }
}

QCoro::Task<void> ChatPageState::markRead()
{
    QPointer<ChatPageState> self(this);
    const ConversationSummary conversation = historyConversation();
    NimConversationIdLookup lookup;
    if (std::shared_ptr<NimSession> nim = params_.nim) {
        lookup = [nim](QString target, int type) {
            return nim->conversationIds().officialNimConversationId(std::move(target), type);
        };
    }
    std::optional<QString> nimId;
    try {
        auto resolve = nimConversationIdForMark(conversation, lookup);
        // A failed lookup is not fatal: nimId stays empty, the IM mark is skipped and the core
        // report can still go out.
        nimId = co_await resolve;
    } catch (...) {
        nimId.reset();
    }
    if (gone(self))
        co_return;
    const QString raw = params_.conversation.nimConversationId.value_or(QString());
    debugLog(redact(QStringLiteral("markRead rawSummary=") + raw + QStringLiteral(" resolved=")
                    + nimId.value_or(QString())));

    std::shared_ptr<NimReadPort> port = reads_ ? reads_->readPort() : nullptr;
    const bool localOnly = reads_ && reads_->mode() == OvixDataSource::Local;
    OpenedReadSteps steps;
    // The lambdas return a task without being coroutines themselves. A coroutine lambda would read
    // its captures from the closure after each suspension, and the closure may be gone by then.
    steps.reportCore = [self]() -> QCoro::Task<void> {
        if (gone(self))
            return readsNothing();
        return self->reportCoreRead();
    };
    steps.markIm = [port, nimId, localOnly, raw]() -> QCoro::Task<void> {
        // Either a missing id or a missing port ends here, with the same log text.
        if (!nimId || !port) {
            debugLog(redact(QStringLiteral("markRead skip empty nimId rawSummary=") + raw));
            return readsNothing();
        }
        return port->markConversationRead(*nimId, localOnly);
    };
    steps.reportList = [self] {
        if (gone(self))
            return;
        // An empty list gives a null message, and noteList then gets neither a time nor a body.
        const SharedChatMessage newest = self->messages_.isEmpty() ? SharedChatMessage() : self->messages_.last();
        self->noteList(self->sortAtIfNewer(newest),
                       newest ? std::optional<QString>(newest->body) : std::nullopt);
    };
    steps.refreshReceipts = [self](bool force) -> QCoro::Task<void> {
        if (gone(self))
            return readsNothing();
        return self->refreshOwnReceipts(force);
    };
    auto settle = settleOpenedRead(std::move(steps));
    co_await settle;
}

QCoro::Task<void> ChatPageState::reportCoreRead()
{
    QPointer<ChatPageState> self(this);
    auto resolve = resolveCoreCid();
    const qint64 cid = co_await resolve;
    // An id of 0 or less means no core conversation could be found, so there is nothing to report
    // against.
    if (gone(self) || cid <= 0)
        co_return;
    const QStringList candidates = readReportCandidates(messages_, params_.conversation.lastServerMsgId);
    auto mark = markCoreReadFallingBack(client(), params_.session.token, cid, candidates);
    co_await mark;
}

// Tries the remembered id, then the summary's, then the server. With coreCid_ unset and a summary
// id of 42, 42 is stored and returned without a request. With a summary id of 0 in a one-to-one
// chat, openConversation is asked; if that fails, 0 is returned and not stored, so the next call
// asks again.
QCoro::Task<qint64> ChatPageState::resolveCoreCid()
{
    if (coreCid_ && *coreCid_ > 0)
        co_return *coreCid_;
    if (params_.conversation.id >= 1) {
        coreCid_ = params_.conversation.id;
        co_return params_.conversation.id;
    }
    QPointer<ChatPageState> self(this);
    std::shared_ptr<CoreClient> client = this->client();
    const QString token = params_.session.token;
    const PeerInfo peer = params_.conversation.peer;
    const QString teamId = peer.teamId.value_or(QString()).trimmed();
    qint64 resolved = coreCid_.value_or(params_.conversation.id);
    if (isTeam() && !teamId.isEmpty()) {
        try {
            auto read = client->getTeam(token, teamId);
            const TeamProfile team = co_await read;
            resolved = team.conversationId;
        } catch (...) {
        }
    } else if (!isTeam() && !peer.accid.trimmed().isEmpty()) {
        std::exception_ptr failure;
        try {
            auto open = client->openConversation(token, peer.accid.trimmed());
            const ConversationSummary row = co_await open;
            resolved = row.id;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && needsAddFriend(failure) && !gone(self))
            noteNeedFriend();
    }
    // The id is still returned for a page that is gone, but nothing is stored in it; callers check
    // gone(self) themselves.
    if (gone(self))
        co_return resolved;
    if (resolved > 0)
        coreCid_ = resolved;
    co_return resolved;
}

void ChatPageState::noteNeedFriend()
{
    // Receipts and marks can meet the same refusal again and again while the page is open; the
    // flag keeps it to one snack.
    if (needFriendNoted_ || !mounted())
        return;
    needFriendNoted_ = true;
    Q_EMIT snack(kNeedFriendText);
}

void ChatPageState::noteList(std::optional<Instant> sortAt, std::optional<QString> body)
{
    if (!params_.onActivity)
        return;
    ConversationActivity activity;
    // The resolved id wins over the summary's, which may still be 0 for a conversation the core
    // has only just opened.
    activity.conversationId = coreCid_ && *coreCid_ > 0 ? *coreCid_ : params_.conversation.id;
    const QString nimId = historyConversation().nimConversationId.value_or(QString()).trimmed();
    if (!nimId.isEmpty())
        activity.nimConversationId = nimId;
    activity.peerKey = unreadHoldPeerKey(params_.conversation);
    activity.lastBody = std::move(body);
    activity.lastAt = sortAt;
    params_.onActivity(activity);
}

std::optional<Instant> ChatPageState::sortAtIfNewer(const SharedChatMessage &message) const
{
    if (!message)
        return std::nullopt;
    const std::optional<Instant> last = params_.conversation.lastAt;
    // Only a strictly later time counts: with lastAt at 5'000'000, a message sent at 5'000'000
    // gives nullopt and one at 5'000'001 gives its own time.
    if (!last || message->sentAt > *last)
        return message->sentAt;
    return std::nullopt;
}

QCoro::Task<void> ChatPageState::refreshOwnReceipts(bool force)
{
    if (receiptsBusy_ || !mounted())
        co_return;
    const Instant now = clock().nowMicros();
    // With the last round at 10'000'000, a call at 11'500'000 is 1'500'000 later and returns.
    // force skips this pause but not the busy check above.
    if (!force && receiptsAt_ && now - *receiptsAt_ < kReceiptsEveryMicros)
        co_return;
    QPointer<ChatPageState> self(this);
    auto resolve = resolveCoreCid();
    const qint64 cid = co_await resolve;
    // receiptsBusy_ is tested again because it is set only after this wait, and another call may
    // have passed the first test meanwhile.
    if (gone(self) || cid <= 0 || receiptsBusy_)
        co_return;
    // The targets of a history are looked for once: a long one, all read, is not walked again
    // every few seconds while it stays.
    if (!sameChatHistory(receiptsLookedIn_, messages_)) {
        receiptsLookedIn_ = messages_;
        receiptTargets_ = ownUnreadReceiptTargets(messages_, params_.session.accid);
    }
    // A copy, since receiptTargets_ may be replaced while the loop waits for the server.
    const ChatHistory targets = receiptTargets_;
    if (targets.isEmpty())
        co_return;
    receiptsBusy_ = true;
    receiptsAt_ = clock().nowMicros();
    std::shared_ptr<CoreClient> client = this->client();
    const QString token = params_.session.token;
    for (const SharedChatMessage &target : targets) {
        const std::optional<QString> queryId = readQueryId(*target);
        if (!queryId)
            continue;
        std::optional<MessageReadReceipt> receipt;
        try {
            auto read = client->getReadReceipt(token, cid, *queryId);
            receipt = co_await read;
        } catch (...) {
            // A failed read skips this message only; the loop goes on with the next.
            receipt.reset();
        }
        if (gone(self)) {
            // gone(self) can be true while the object still exists, so the flag is released for
            // it; otherwise later calls would return at once.
            if (self)
                receiptsBusy_ = false;
            co_return;
        }
        if (!receipt)
            continue;
        // The list is taken afresh after each wait, and the row is found by its three ids, because
        // messages may have come, gone or moved.
        ChatHistory list = messages_;
        bool replaced = false;
        for (SharedChatMessage &shown : list) {
            if (shown->clientMsgId != target->clientMsgId || shown->serverMsgId != target->serverMsgId
                || shown->id != target->id)
                continue;
            const ChatMessage merged = applyMessageRead(*shown, *receipt);
            if (merged != *shown) {
                // The row gets a new message object instead of an edit in place, so other lists
                // sharing the old one keep what they had.
                shown = shareChatMessage(merged);
                replaced = true;
            }
        }
        if (replaced)
            showMessages(list, false);
    }
    receiptsBusy_ = false;
}

} // namespace orvane

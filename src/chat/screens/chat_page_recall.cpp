/*
 * Recalls the user's own messages and revokes those of others. recall asks for confirmation where
 * needed and calls recallOne, which goes through the SDK, takes the message off the list and may
 * leave a notice line. recallOne returns the text to show on failure and nullopt otherwise; only
 * then does recall offer the old text for editing again.
 */
#include "chat/screens/chat_page_state.h"

#include "chat/chat_recall.h"
#include "chat/rows/chat_message_kind.h"
#include "chat/screens/chat_recall_notices.h"
#include "chat/select/chat_multi_select.h"
#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "core/base/redact.h"
#include "im/send/message_ops.h"
#include "im/send/message_ops_local_recall.h"
#include "im/session/nim_session.h"

#include <QClipboard>
#include <QGuiApplication>

namespace orvane {

bool ChatPageState::canRecall(const ChatMessage &message) const
{
    if (isTeam() && teamWriteBlocked())
        return false;
    return canRecallMessage(message, params_.session.accid, clock().nowMicros(), isTeam(), selfTeamRole());
}

QString ChatPageState::actionConversationId() const
{
    // The summary's id wins over the one found later in nimId_; with neither, the result is empty.
    const QString own = params_.conversation.nimConversationId.value_or(QString()).trimmed();
    return own.isEmpty() ? nimId_.value_or(QString()).trimmed() : own;
}

QCoro::Task<bool> ChatPageState::confirmRecall(QString text)
{
    // With no way to ask, the answer is no, so nobody else's message is revoked unconfirmed.
    if (!hooks_.confirmRecall)
        co_return false;
    QPointer<ChatPageState> self(this);
    auto asking = hooks_.confirmRecall(std::move(text));
    const bool yes = co_await asking;
    // A yes given after the page has gone counts as no.
    co_return yes && !gone(self);
}

QCoro::Task<ChatMessage> ChatPageState::recallOwnSdk(ChatMessage fallback)
{
    std::shared_ptr<NimSession> nim = params_.nim;
    // recallOne catches this and turns it into the text shown to the user.
    if (!nim)
        throw StateError(QStringLiteral("没有云信会话"));
    NimMessageOps ops(nim->sdk(), clock());
    auto recalling
        = ops.recallOwnMessage(actionConversationId(), std::move(fallback), params_.session.accid, conversationTypeCode());
    // Awaited here instead of handing the inner task back, because ops and nim are locals that
    // must live until the call ends.
    co_return co_await recalling;
}

QCoro::Task<RevokeOthersResult> ChatPageState::revokeOthersSdk(ChatMessage message)
{
    std::shared_ptr<NimSession> nim = params_.nim;
    if (!nim)
        throw StateError(QStringLiteral("没有云信会话"));
    NimMessageOps ops(nim->sdk(), clock());
    auto revoking = ops.revokeOthersMessage(actionConversationId(), std::move(message), conversationTypeCode());
    co_return co_await revoking;
}

QCoro::Task<std::optional<QString>> ChatPageState::recallOne(ChatMessage message)
{
    QPointer<ChatPageState> self(this);
    const QString selfAccid = params_.session.accid;
    // Without the empty check, a message lacking a sender would pass as the user's own in a
    // session lacking an accid.
    const bool own = !selfAccid.isEmpty() && message.senderAccid == selfAccid;
    std::optional<ChatMessage> recalled;
    try {
        if (own) {
            auto recalling = recallOwnSdk(message);
            ChatMessage answered = co_await recalling;
            // The SDK's answer may not be marked as recalled yet; the local mark is then applied
            // so the notice is built from a recalled message.
            recalled = chatIsRecalled(answered) ? answered : applyLocalRecall(answered, selfAccid);
        } else {
            auto revoking = revokeOthersSdk(message);
            const RevokeOthersResult result = co_await revoking;
            // A refusal arrives as a result, not as an exception, and must be turned into text
            // here before the row is removed.
            if (const auto refusal = revokeOthersFailureText(result))
                co_return refusal;
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        debugLog(QStringLiteral("撤回失败 ") + redact(failureText(failure)));
        co_return recallFailureText(failure);
    }
    if (gone(self))
        co_return std::nullopt;
    // A revoke notice may have taken the message off meanwhile: then nothing is left to do.
    const qsizetype at = indexOfChatMessage(message);
    if (at < 0)
        co_return std::nullopt;
    const SharedChatMessage listed = messages_.at(at);
    // For another person's message recalled is empty, so the copy is made from the listed row.
    const ChatMessage copy = recalled.value_or(applyLocalRecall(*listed, selfAccid));
    noteRecalledForQuote(copy);
    // The line is stored before showMessages, so it is there when the shortened list is shown.
    if (recallNoticeOn())
        rememberRecallNotice(recallLines_,
                             ChatRecallLine{chatSelectKey(copy), copy.sentAt, recallHintFor(copy, selfAccid)});
    ChatHistory list = messages_;
    // No wait lies between the search and this removal, so the index still fits.
    list.removeAt(at);
    showMessages(list, false);
    co_return std::nullopt;
}

QCoro::Task<void> ChatPageState::recall(ChatMessage message)
{
    QPointer<ChatPageState> self(this);
    const bool own = !params_.session.accid.isEmpty() && message.senderAccid == params_.session.accid;
    if (!own) {
        auto asking = confirmRecall(kRecallOthersConfirmText);
        const bool yes = co_await asking;
        if (!yes || gone(self))
            co_return;
    }
    auto recalling = recallOne(message);
    const std::optional<QString> failure = co_await recalling;
    if (gone(self))
        co_return;
    // A message that had already left the list also counts as success here.
    if (failure)
        Q_EMIT snack(*failure);
    else
        refillRecalledText(message);
}

void ChatPageState::refillRecalledText(const ChatMessage &message)
{
    // Only the user's own text messages with a body that is not blank can be edited again.
    if (message.senderAccid != params_.session.accid || message.kind != QLatin1String("text")
        || message.body.trimmed().isEmpty())
        return;
    if (!input_.trimmed().isEmpty()) {
        // What the user is typing stays; the recalled text waits on the clipboard.
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(message.body);
        Q_EMIT snack(QStringLiteral("已复制到剪贴板"));
        return;
    }
    setInput(message.body);
    Q_EMIT inputChanged();
}

// A client id is tried over the whole list first; if it is empty or matches no row, the numeric id
// decides. Returns -1 when neither matches.
qsizetype ChatPageState::indexOfChatMessage(const ChatMessage &message) const
{
    if (!message.clientMsgId.isEmpty()) {
        for (qsizetype i = 0; i < messages_.size(); ++i)
            if (messages_.at(i)->clientMsgId == message.clientMsgId)
                return i;
    }
    for (qsizetype i = 0; i < messages_.size(); ++i)
        if (messages_.at(i)->id == message.id)
            return i;
    return -1;
}

} // namespace orvane

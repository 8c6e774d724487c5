/*
 * Runs select mode and the work done on the picked messages. Picks live in selected_ as keys, and
 * picked() turns them back into messages of the present history. runBatch wraps one piece of work:
 * it raises batchBusy_, which blocks changes to the pick and leaving the mode, waits for the work,
 * then ends select mode. The batch methods take their own list of messages before they first wait,
 * and leave without a snack if the page has gone by the time a wait ends.
 */
#include "chat/screens/chat_page_state.h"

#include "chat/chat_mention.h"
#include "chat/select/chat_multi_select.h"
#include "contacts/person_name_book.h"
#include "im/favourites/favourite_messages.h"
#include "im/send/message_ops.h"
#include "im/send/message_ops_resolve.h"
#include "im/session/nim_session.h"
#include "im/session/nim_session_log.h"

#include <QClipboard>
#include <QGuiApplication>
#include <exception>

namespace orvane {
namespace {

// Anything but "pending" and "failed" counts as sent, so a status not named here passes as well.
bool chatSelectSent(const ChatMessage &message)
{
    return message.status != QLatin1String("pending") && message.status != QLatin1String("failed");
}

ChatHistory chatSelectSentOnly(const ChatHistory &picked)
{
    ChatHistory sent;
    for (const SharedChatMessage &message : picked)
        if (chatSelectSent(*message))
            sent.append(message);
    return sent;
}

// Forwards one message; false when the SDK has no copy of it or the forward failed.
QCoro::Task<bool> chatSelectForwardOne(std::shared_ptr<NimSession> nim, QString conversationId, int type,
                                       ChatMessage message, QString target)
{
    if (!nim)
        co_return false;
    // A bare pointer into the session. The shared pointer parameter keeps the session alive
    // through the waits below, even if the page goes.
    NimSdk *sdk = &nim->sdk();
    auto resolving = resolveNimMessageIn(sdk, conversationId, message, type);
    const std::optional<NimMessage> copy = co_await resolving;
    if (!copy)
        co_return false;
    // A failed forward is logged and becomes false, so the batch can count it and go on with the
    // next message.
    try {
        NimMessageOps ops(*sdk);
        auto forwarding = ops.forwardNimMessage(*copy, target);
        co_await forwarding;
        co_return true;
    } catch (...) {
        logNimFailure(QStringLiteral("转发"), std::nullopt, std::nullopt, std::current_exception());
    }
    co_return false;
}

} // namespace

// Worked out anew at each call from selected_ and messages_, so the result can change whenever the
// history does. Batches therefore call it once and keep the list.
ChatHistory ChatPageState::picked() const { return chatPickedInOrder(messages_, selected_); }

bool ChatPageState::allSelected() const { return chatAllSelected(messages_, int(picked().size())); }

bool ChatPageState::anySelectable() const
{
    for (const SharedChatMessage &message : messages_)
        if (chatSelectable(*message))
            return true;
    return false;
}

// Recall of several messages is offered to a team's owner or managers while writing is open to
// them. Whether a single message can be recalled is decided later, in batchRecall.
bool ChatPageState::batchRecallOffered() const
{
    if (!isTeam() || teamWriteBlocked())
        return false;
    const QString role = selfTeamRole();
    return role == QLatin1String("owner") || role == QLatin1String("manager");
}

// Select mode opens with just this message picked; keys left from an earlier round are dropped,
// and the emoji panel closes.
void ChatPageState::enterSelect(const ChatMessage &message)
{
    if (!mounted())
        return;
    selecting_ = true;
    emojiOpen_ = false;
    selected_.clear();
    selected_.insert(chatSelectKey(message));
    Q_EMIT changed();
}

void ChatPageState::toggleSelect(const ChatMessage &message)
{
    // Picking is switched off while a batch works on the pick.
    if (!mounted() || !selecting_ || batchBusy_ || !chatSelectable(message))
        return;
    const QString key = chatSelectKey(message);
    // remove returns false when the key was not there, so one call both unpicks and tells whether
    // to pick.
    if (!selected_.remove(key))
        selected_.insert(key);
    Q_EMIT changed();
}

// Starts from an empty pick either way. With false the pick ends up empty, but select mode stays
// on.
void ChatPageState::selectAll(bool all)
{
    if (!mounted() || !selecting_ || batchBusy_)
        return;
    selected_.clear();
    if (all)
        for (const SharedChatMessage &message : messages_)
            if (chatSelectable(*message))
                selected_.insert(chatSelectKey(*message));
    Q_EMIT changed();
}

// Refused during a batch, because runBatch leaves the mode itself once the work ends.
void ChatPageState::exitSelect()
{
    if (!mounted() || batchBusy_)
        return;
    selecting_ = false;
    selected_.clear();
    Q_EMIT changed();
}

// Does nothing, and signals nothing, when a batch is already running, no action was given or
// nothing is picked.
QCoro::Task<void> ChatPageState::runBatch(std::function<QCoro::Task<void>()> action)
{
    if (batchBusy_ || !action || picked().isEmpty())
        co_return;
    QPointer<ChatPageState> self(this);
    batchBusy_ = true;
    Q_EMIT changed();
    // The exception is held rather than let through, so that the busy flag and the pick are reset
    // after a failure too. Otherwise the page would stay stuck in a busy select mode.
    std::exception_ptr failure;
    try {
        auto running = action();
        co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    // Members may be touched only if the page object survived the wait. The state is reset even
    // when the page is no longer mounted; just the signal is left out.
    if (self) {
        batchBusy_ = false;
        selecting_ = false;
        selected_.clear();
        if (mounted())
            Q_EMIT changed();
    }
    // Passed on even when the page is gone, so whoever awaits the batch still learns of the
    // failure.
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> ChatPageState::batchForward()
{
    QPointer<ChatPageState> self(this);
    // Unsent messages drop out here and appear in neither count. With five picked, one still
    // pending and one forward failing, the summary gets 3 sent and 1 failed.
    const ChatHistory eligible = chatSelectSentOnly(picked());
    if (eligible.isEmpty()) {
        Q_EMIT snack(QStringLiteral("消息还没发出，不能转发"));
        co_return;
    }
    auto picking = pickForwardConversation();
    const std::optional<QString> target = co_await picking;
    // Closing the picker without a choice ends the batch with no snack.
    if (gone(self) || !target || target->trimmed().isEmpty())
        co_return;
    const std::shared_ptr<NimSession> nim = params_.nim;
    const QString conversationId = actionConversationId();
    const int type = conversationTypeCode();
    int sent = 0;
    int failed = 0;
    // One forward is awaited before the next begins, so they are issued in the order of the pick.
    for (const SharedChatMessage &message : eligible) {
        auto forwarding = chatSelectForwardOne(nim, conversationId, type, *message, *target);
        const bool ok = co_await forwarding;
        if (ok)
            ++sent;
        else
            ++failed;
        if (gone(self))
            co_return;
    }
    Q_EMIT snack(chatBatchForwardSummary(sent, failed));
}

// Has no wait inside, so unlike the other batches it needs no check that the page still exists.
QCoro::Task<void> ChatPageState::batchCopy()
{
    const std::optional<QString> text = chatBatchCopyText(picked());
    if (!text) {
        Q_EMIT snack(QStringLiteral("选中的消息里没有文字"));
        co_return;
    }
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(*text);
    Q_EMIT snack(QStringLiteral("已复制"));
}

// Merges the sent picks into a single message and saves that as one favourite, dated by the first
// of them.
QCoro::Task<void> ChatPageState::batchFavorite()
{
    QPointer<ChatPageState> self(this);
    const ChatHistory eligible = chatSelectSentOnly(picked());
    if (eligible.isEmpty()) {
        Q_EMIT snack(QStringLiteral("消息还没发出，先不收藏"));
        co_return;
    }
    const PersonNameBook &names = services_.names ? *services_.names : PersonNameBook::instance();
    // A sender without a usable name gets an empty one here, where senderLabel would show the
    // account id.
    const ChatMessage merged = mergedFavoriteMessage(eligible, [&names](const ChatMessage &message) {
        return chatPersonChainLabel(message.senderAccid, message.senderNickname, std::nullopt, names)
            .value_or(QString());
    });
    const std::shared_ptr<NimSession> nim = params_.nim;
    if (!nim) {
        // Without an IM session nothing can be saved in either place.
        Q_EMIT snack(favoriteSnack({}, false));
        co_return;
    }
    auto saving = favoriteMessage(&nim->sdk(), params_.session.token, client(), merged,
                                  eligible.first()->sentAt, isTeam() ? QStringLiteral("group") : QStringLiteral("chat"),
                                  title());
    const FavoriteOutcome outcome = co_await saving;
    if (gone(self))
        co_return;
    // The merged message is plain text made here: never a placeholder.
    Q_EMIT snack(favoriteSnack(outcome, false));
}

// Takes the whole pick, unsent messages included, unlike forwarding and favourites. A value
// returned by deleteOne means failure; it is counted and the rest are still tried.
QCoro::Task<void> ChatPageState::batchDelete()
{
    QPointer<ChatPageState> self(this);
    const ChatHistory targets = picked();
    int deleted = 0;
    int failed = 0;
    for (const SharedChatMessage &message : targets) {
        auto deleting = deleteOne(*message);
        const std::optional<QString> failure = co_await deleting;
        if (gone(self))
            co_return;
        if (failure)
            ++failed;
        else
            ++deleted;
    }
    Q_EMIT snack(chatBatchDeleteSummary(deleted, failed));
}

QCoro::Task<void> ChatPageState::batchRecall()
{
    QPointer<ChatPageState> self(this);
    ChatHistory eligible;
    for (const SharedChatMessage &message : picked())
        if (canRecall(*message))
            eligible.append(message);
    if (eligible.isEmpty()) {
        Q_EMIT snack(QStringLiteral("选中的消息都不能撤回"));
        co_return;
    }
    // The number is that of the recallable messages, not of the pick: five picked with three
    // recallable asks about 3.
    auto confirming = confirmRecall(QStringLiteral("将撤回 %1 条消息，撤回后所有成员将不可见").arg(eligible.size()));
    const bool confirmed = co_await confirming;
    if (!confirmed || gone(self))
        co_return;
    int recalled = 0;
    int failed = 0;
    QString firstFailure;
    for (const SharedChatMessage &message : eligible) {
        auto recalling = recallOne(*message);
        const std::optional<QString> failure = co_await recalling;
        if (gone(self))
            co_return;
        if (!failure) {
            ++recalled;
            continue;
        }
        // The counter is read before it grows, so only the first failure's text is kept for the
        // summary.
        if (failed++ == 0)
            firstFailure = *failure;
    }
    Q_EMIT snack(chatBatchRecallSummary(recalled, failed, firstFailure));
}

} // namespace orvane

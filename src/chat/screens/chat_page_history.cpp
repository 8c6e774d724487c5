/*
 * Reads a conversation's history in pages and puts it on screen. loadHistory picks the team
 * roaming loader or the ordinary reader, whose pages lose whatever the user has cleared. loadOlder
 * joins a page to the front of the list, while reloadHistory merges a fresh one through
 * applyHistory. The keys in pinIslands_ mark rows not yet connected to the loaded history, so they
 * must not decide where the next older page starts. New rows go into messages_ and the model
 * before changed is emitted.
 */
#include "chat/screens/chat_page_state.h"

#include "chat/chat_clear_store.h"
#include "chat/screens/chat_message_list_model.h"
#include "core/transport/errors.h"
#include "im/teams/team_roam_history.h"
#include "im/teams/team_roam_readers.h"

#include <QTimer>

namespace orvane {
namespace {

// A page without what the user cleared; it has no more once the mark cut into it.
MessagesPage chatPageAfterMark(MessagesPage page, std::optional<Instant> mark)
{
    if (!mark)
        return page;
    QList<ChatMessage> kept;
    kept.reserve(page.items.size());
    // The comparison is strict, so a message sent exactly at the mark is dropped. With a mark of
    // 100 and items at 90, 100 and 110, only 110 stays, and hasMore turns false because older
    // pages would hold cleared messages only.
    for (const ChatMessage &item : std::as_const(page.items))
        if (item.sentAt > *mark)
            kept.append(item);
    const bool dropped = kept.size() != page.items.size();
    return MessagesPage{page.hasMore && !dropped, kept};
}

QCoro::Task<MessagesPage> chatPageReadAfterMark(QCoro::Task<MessagesPage> read, ChatClearStore::Lookup clearedAt,
                                                QString accid, QString key)
{
    // The parameters are values because this frame outlives the call that made it. The mark is
    // asked for only once the page has arrived.
    MessagesPage page = co_await read;
    co_return chatPageAfterMark(std::move(page), clearedAt(accid, key));
}

} // namespace

ConversationSummary ChatPageState::historyConversation() const
{
    const QString nimId = nimId_.value_or(QString()).trimmed();
    const QString own = params_.conversation.nimConversationId.value_or(QString()).trimmed();
    // The id found by the page replaces the conversation's own only when it is not blank and
    // differs after trimming; otherwise the conversation is used as it is.
    if (!nimId.isEmpty() && nimId != own) {
        ConversationSummary::Changes changes;
        changes.nimConversationId = nimId;
        return params_.conversation.copyWith(changes);
    }
    return params_.conversation;
}

// Everything is taken before the read: the page may be gone when it answers.
QCoro::Task<MessagesPage> ChatPageState::history(MessagePageQuery query)
{
    ChatPageReader reader = services_.readPage;
    if (!reader) {
        QPointer<ChatReadProvider> reads = reads_;
        // history is not a coroutine itself, so this is thrown at the call and not when a task is
        // awaited.
        if (!reads)
            throw StateError(QStringLiteral("没有可用的消息读取"));
        auto read = reads->listMessages(params_.session.token, historyConversation(), std::move(query));
        return chatPageReadAfterMark(std::move(read), services_.clearStore->lookup(), params_.session.accid,
                                     chatClearKeyOf(params_.conversation));
    }
    auto read = reader(params_.session.token, historyConversation(), std::move(query));
    return chatPageReadAfterMark(std::move(read), services_.clearStore->lookup(), params_.session.accid,
                                 chatClearKeyOf(params_.conversation));
}

bool ChatPageState::teamRoamAppliesHere() const
{
    return teamRoamApplies(isTeam(), params_.conversation.peer.teamId.value_or(QString()));
}

TeamRoamLoader &ChatPageState::teamRoam()
{
    if (!teamRoam_) {
        // The loader keeps this callback for later reads, so it holds a QPointer and throws if the
        // page has been destroyed by then.
        QPointer<ChatPageState> self(this);
        LegacyHistoryReader legacy = [self](std::optional<Instant> before, std::optional<qint64> beforeId,
                                            std::optional<int> limit) -> QCoro::Task<MessagesPage> {
            if (!self)
                throw StateError(QStringLiteral("会话已关闭"));
            MessagePageQuery query;
            query.before = before;
            query.beforeId = beforeId;
            query.limit = limit;
            return self->history(std::move(query));
        };
        teamRoam_ = std::make_unique<TeamRoamLoader>(
            teamHistoryPageReader(client(), params_.session.token, params_.conversation.peer.teamId),
            std::move(legacy));
    }
    return *teamRoam_;
}

QCoro::Task<MessagesPage> ChatPageState::loadHistory(std::optional<Instant> before, std::optional<qint64> beforeId,
                                                     bool older)
{
    QPointer<ChatPageState> self(this);
    if (teamRoamAppliesHere()) {
        TeamRoamLoader &roam = teamRoam();
        auto load = older ? roam.older(before, beforeId) : roam.open();
        const TeamRoamShot shot = co_await load;
        // A hint belongs to a server page only; any other source clears the previous one.
        if (self)
            teamHint_ = shot.fromServer ? shot.hint : QString();
        co_return MessagesPage{shot.hasMore, shot.items};
    }
    teamHint_.clear();
    MessagePageQuery query;
    query.before = before;
    query.beforeId = beforeId;
    // Only an older read tells the reader which messages are already held; an opening read starts
    // without them.
    if (older)
        query.held = messages_;
    auto read = history(std::move(query));
    co_return co_await read;
}

QCoro::Task<void> ChatPageState::loadOlder()
{
    // One older read runs at a time, and an empty list has no message to page back from, which
    // oldestOfHistory relies on.
    if (!mounted() || !hasMore_ || loadingOlder_ || messages_.isEmpty())
        co_return;
    QPointer<ChatPageState> self(this);
    loadingOlder_ = true;
    Q_EMIT changed();
    const SharedChatMessage oldest = oldestOfHistory();
    std::optional<MessagesPage> page;
    try {
        auto load = loadHistory(oldest->sentAt, oldest->id, true);
        page = co_await load;
    } catch (...) {
        page.reset();
    }
    if (gone(self))
        co_return;
    // Cleared after a failure too, or no further older page could be loaded. hasMore_ is left as
    // it was in that case, so the user can try again.
    loadingOlder_ = false;
    if (page) {
        const ChatHistory older = chronologicalChatMessages(shareChatMessages(page->items));
        if (pinIslands_.isEmpty()) {
            // Prepended as they come: the older page ends where the shown list begins.
            messages_ = older + messages_;
        } else {
            // A jumped-to pin may sit inside the page, or older than it.
            messages_ = chronologicalChatMessages(foldIncomingMessages(messages_, older));
            // An empty page that promises more has no first message to measure from, so the
            // islands wait. If the page starts at 50, an island at 60 joins the history and one at
            // 40 stays apart; when nothing older is left, all of them join.
            if (!older.isEmpty() || !page->hasMore)
                joinPinIslands(page->hasMore ? std::optional<Instant>(older.first()->sentAt) : std::nullopt);
        }
        hasMore_ = page->hasMore;
        model_->apply(messages_);
    }
    Q_EMIT changed();
}

// With an island at 10 and history at 50 and 60, the answer is 50, so the next page fills the gap
// instead of skipping it. If every row is an island, the first one serves.
SharedChatMessage ChatPageState::oldestOfHistory() const
{
    for (const SharedChatMessage &message : messages_)
        if (!pinIslands_.contains(chatRowKey(*message)))
            return message;
    return messages_.first();
}

void ChatPageState::joinPinIslands(std::optional<Instant> historyFrom)
{
    // Reached by the history (or the history ends): an island is history again.
    for (const SharedChatMessage &message : std::as_const(messages_))
        if (!historyFrom || message->sentAt >= *historyFrom)
            pinIslands_.remove(chatRowKey(*message));
}

QCoro::Task<void> ChatPageState::reloadHistory()
{
    QPointer<ChatPageState> self(this);
    std::optional<MessagesPage> page;
    try {
        auto load = loadHistory(std::nullopt, std::nullopt, false);
        page = co_await load;
    } catch (...) {
        page.reset();
    }
    if (gone(self) || abandoning_)
        co_return;
    if (!page) {
        // Offline, the page stops loading and keeps the rows it has without an error. Otherwise a
        // failed read leaves the state untouched.
        if (offline()) {
            loading_ = false;
            error_.reset();
            Q_EMIT changed();
        }
        co_return;
    }
    // The merge uses messages_ as it stands after the wait, so rows that arrived meanwhile are
    // taken into account.
    applyHistory(chronologicalChatMessages(rebaseHistoryPage(messages_, shareChatMessages(page->items))),
                 page->hasMore);
    auto sync = runHook(hooks_.syncReadState);
    co_await sync;
}

ChatHistory ChatPageState::fillFiles(const ChatHistory &list) const
{
    return hooks_.fillFileBubbles ? hooks_.fillFileBubbles(list) : list;
}

void ChatPageState::applyHistory(const ChatHistory &list, bool hasMore)
{
    // The conversation's media sends still running or failed stay under the history.
    const ChatHistory result = withLaneBubbles(chronologicalChatMessages(fillFiles(list)));
    if (hooks_.retainDroppedRecalls)
        hooks_.retainDroppedRecalls(result);
    // Must be worked out before messages_ is replaced, since it compares the old and new sizes. A
    // view at the latest message follows when 20 rows become 23, but not when they stay 20.
    const bool follow = pinnedToLatest() && result.size() > messages_.size();
    messages_ = result;
    hasMore_ = hasMore;
    loading_ = false;
    error_.reset();
    model_->apply(messages_);
    Q_EMIT changed();
    if (follow)
        followAfterFrame();
}

// Replaces the rows only; unlike applyHistory it leaves the loading, error and hasMore_ state
// alone.
void ChatPageState::showMessages(const ChatHistory &list, bool follow)
{
    messages_ = list;
    model_->apply(messages_);
    Q_EMIT changed();
    if (follow)
        followAfterFrame();
}

void ChatPageState::followAfterFrame()
{
    // After the view has laid out the new rows.
    QTimer::singleShot(0, this, [this] {
        if (mounted())
            Q_EMIT stickToLatest();
    });
}

} // namespace orvane

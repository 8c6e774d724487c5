#pragma once

#include "core/records/chat_message.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

// A message of a history list. Records are never changed in place: a list keeps the same
// pointer for a message that did not change, so a screen can tell a changed row from an
// unchanged one by identity alone.
using SharedChatMessage = std::shared_ptr<const ChatMessage>;
// A conversation's history, oldest first; never holds a null pointer.
using ChatHistory = QList<SharedChatMessage>;

SharedChatMessage shareChatMessage(ChatMessage message);
ChatHistory shareChatMessages(const QList<ChatMessage> &messages);

// Whether two lists are the very same data (one a copy of the other, neither changed since).
// A list held as a copy cannot change under its holder, so this tells an unchanged history
// without looking at its messages.
bool sameChatHistory(const ChatHistory &a, const ChatHistory &b);

// Negative when `a` comes first: the earlier time, then confirmed messages before local
// copies, then the smaller id, then the client id in code-unit order.
int compareChatMessageOrder(const ChatMessage &a, const ChatMessage &b);
// The list itself (sharing its data) when already in order, else a sorted copy.
ChatHistory chronologicalChatMessages(const ChatHistory &messages);

// Whether two records are the same message: the client ids decide when both have one,
// else an equal server id, else an equal positive id.
bool sameChatMessage(const ChatMessage &held, const ChatMessage &incoming);

// The held copy with what the incoming copy knows better; `held` itself when nothing
// changes. A local send state is kept, except that a failed copy becomes sent once the
// service's own copy of it (same client id, with a server id) turns up.
SharedChatMessage mergeHeldWithIncoming(const SharedChatMessage &held, const ChatMessage &incoming);

// Where the messages of one history sit, kept while that history is unchanged: a page that
// folds poll after poll into the same long history finds the polled messages without indexing
// all of it again each time. Holds the indexed history (shared, never copied).
class ChatHistoryIndex
{
public:
    ChatHistoryIndex();
    ~ChatHistoryIndex();
    ChatHistoryIndex(const ChatHistoryIndex &) = delete;
    ChatHistoryIndex &operator=(const ChatHistoryIndex &) = delete;

    struct Data;
    // The index of `history`, made again only when it is not the history indexed last.
    const Data &of(const ChatHistory &history);
    // How often an index was made (tests).
    int made() const { return made_; }

private:
    std::unique_ptr<Data> data_;
    int made_ = 0;
};

// Newly polled messages merged into their held copies or appended; `current` itself when
// nothing changed. The order is left to chronologicalChatMessages. With `held`, `current`'s
// index comes from there.
ChatHistory foldIncomingMessages(const ChatHistory &current, const ChatHistory &incoming,
                                 ChatHistoryIndex *held = nullptr);
// A page read again: the fresh page merged with what was held, then the local copies still
// pending or failed; everything else held is dropped.
ChatHistory rebaseHistoryPage(const ChatHistory &current, const ChatHistory &fresh);

// The incoming body, except that a blank one, or a placeholder over a real text, keeps the
// held body; the recall text always wins.
QString coalesceBody(const QString &held, const QString &incoming);
// Field by field, the better of two media; `held` (an equal value) when nothing changes.
std::optional<ChatMedia> coalesceMedia(const std::optional<ChatMedia> &held, const std::optional<ChatMedia> &incoming);

} // namespace orvane

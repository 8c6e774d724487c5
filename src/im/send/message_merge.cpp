#include "im/send/message_merge.h"

#include <QHash>
#include <algorithm>

namespace orvane {

namespace {

const QString kMergeStatusPending = QStringLiteral("pending");
const QString kMergeStatusFailed = QStringLiteral("failed");
const QString kMergeStatusSent = QStringLiteral("sent");
const QString kMergeStatusRecalled = QStringLiteral("recalled");

bool mergeHasText(const std::optional<QString> &text) { return text && !text->isEmpty(); }

bool mergeIsLocalSendState(const QString &status)
{
    return status == kMergeStatusPending || status == kMergeStatusFailed;
}

// The service's stored copy of a message this client sent: the same client id, and a
// server id, which only a stored message has.
bool mergeIsStoredCopyOf(const ChatMessage &held, const ChatMessage &incoming)
{
    return !held.clientMsgId.isEmpty() && held.clientMsgId == incoming.clientMsgId && incoming.serverMsgId
        && !incoming.serverMsgId->trimmed().isEmpty();
}

QString mergePreferStatus(const ChatMessage &held, const ChatMessage &incoming)
{
    if (incoming.recalled || incoming.status == kMergeStatusRecalled || held.recalled
        || held.status == kMergeStatusRecalled)
        return kMergeStatusRecalled;
    // A read copy never overrides the send state of the local copy, with one exception: a
    // send reported as failed that the service did store after all. Keeping "failed" there
    // would show a delivered message as failed for good and invite a second send.
    if (held.status == kMergeStatusFailed && mergeIsStoredCopyOf(held, incoming))
        return incoming.status.isEmpty() || mergeIsLocalSendState(incoming.status) ? kMergeStatusSent : incoming.status;
    if (mergeIsLocalSendState(held.status))
        return held.status;
    return incoming.status.isEmpty() ? held.status : incoming.status;
}

std::optional<QString> mergePreferServer(const std::optional<QString> &held, const std::optional<QString> &incoming)
{
    if (mergeHasText(held))
        return held;
    if (mergeHasText(incoming))
        return incoming;
    return held;
}

std::optional<QByteArray> mergePreferPreview(const std::optional<QByteArray> &held,
                                        const std::optional<QByteArray> &incoming)
{
    if (held && !held->isEmpty())
        return held;
    if (incoming && !incoming->isEmpty())
        return incoming;
    return held;
}

bool mergeSameMentions(const QList<ChatMention> &a, const QList<ChatMention> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).accid != b.at(i).accid || a.at(i).scope != b.at(i).scope || a.at(i).anchor != b.at(i).anchor)
            return false;
    }
    return true;
}

qsizetype mergeFirstSameIndex(const ChatHistory &list, const ChatMessage &message)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (sameChatMessage(*list.at(i), message))
            return i;
    }
    return -1;
}

// Finds the first held message that is the same as an incoming one. While every held
// message has a client id, a message with a client id can only be the same as the one
// with that client id, so a hash answers at once; anything else is a linear search.
// Short lists are always searched linearly.
class MergeMatchIndex
{
public:
    explicit MergeMatchIndex(const ChatHistory &list)
    {
        if (list.size() < kIndexFrom)
            return;
        indexed_ = true;
        byClientId_.reserve(list.size());
        for (qsizetype i = 0; i < list.size() && !heldWithoutClientId_; ++i)
            note(*list.at(i), i);
    }

    qsizetype find(const ChatHistory &list, const ChatMessage &message) const
    {
        if (!indexed_ || heldWithoutClientId_ || message.clientMsgId.isEmpty())
            return mergeFirstSameIndex(list, message);
        return byClientId_.value(message.clientMsgId, -1);
    }

    // A message appended at the end of the list.
    void note(const ChatMessage &message, qsizetype at)
    {
        if (!indexed_)
            return;
        if (message.clientMsgId.isEmpty())
            heldWithoutClientId_ = true;
        else if (!byClientId_.contains(message.clientMsgId))
            byClientId_.insert(message.clientMsgId, at);
    }

private:
    static constexpr qsizetype kIndexFrom = 64;
    bool indexed_ = false;
    bool heldWithoutClientId_ = false;
    QHash<QString, qsizetype> byClientId_;
};

} // namespace

struct ChatHistoryIndex::Data
{
    ChatHistory indexed;
    MergeMatchIndex index;
};

ChatHistoryIndex::ChatHistoryIndex() = default;
ChatHistoryIndex::~ChatHistoryIndex() = default;

bool sameChatHistory(const ChatHistory &a, const ChatHistory &b)
{
    return a.isSharedWith(b) && a.constData() == b.constData() && a.size() == b.size();
}

const ChatHistoryIndex::Data &ChatHistoryIndex::of(const ChatHistory &history)
{
    // The held copy keeps the indexed data alive and unchanged (a change to a shared list
    // copies it first), so the same data is the same history.
    if (!data_ || !sameChatHistory(data_->indexed, history)) {
        data_ = std::make_unique<Data>(Data{history, MergeMatchIndex(history)});
        ++made_;
    }
    return *data_;
}

SharedChatMessage shareChatMessage(ChatMessage message)
{
    return std::make_shared<const ChatMessage>(std::move(message));
}

ChatHistory shareChatMessages(const QList<ChatMessage> &messages)
{
    ChatHistory shared;
    shared.reserve(messages.size());
    for (const ChatMessage &message : messages)
        shared.append(shareChatMessage(message));
    return shared;
}

int compareChatMessageOrder(const ChatMessage &a, const ChatMessage &b)
{
    if (a.sentAt != b.sentAt)
        return a.sentAt < b.sentAt ? -1 : 1;
    // Confirmed messages before local copies sent in the same instant.
    if (a.id < 1 && b.id >= 1)
        return 1;
    if (b.id < 1 && a.id >= 1)
        return -1;
    if (a.id != b.id)
        return a.id < b.id ? -1 : 1;
    const int byClientId = QString::compare(a.clientMsgId, b.clientMsgId, Qt::CaseSensitive);
    return byClientId < 0 ? -1 : (byClientId > 0 ? 1 : 0);
}

ChatHistory chronologicalChatMessages(const ChatHistory &messages)
{
    for (qsizetype i = 1; i < messages.size(); ++i) {
        if (compareChatMessageOrder(*messages.at(i - 1), *messages.at(i)) > 0) {
            ChatHistory sorted = messages;
            std::stable_sort(sorted.begin(), sorted.end(), [](const SharedChatMessage &a, const SharedChatMessage &b) {
                return compareChatMessageOrder(*a, *b) < 0;
            });
            return sorted;
        }
    }
    return messages;
}

bool sameChatMessage(const ChatMessage &held, const ChatMessage &incoming)
{
    if (!held.clientMsgId.isEmpty() && !incoming.clientMsgId.isEmpty())
        return held.clientMsgId == incoming.clientMsgId;
    if (mergeHasText(held.serverMsgId) && held.serverMsgId == incoming.serverMsgId)
        return true;
    return held.id >= 1 && held.id == incoming.id;
}

SharedChatMessage mergeHeldWithIncoming(const SharedChatMessage &heldPtr, const ChatMessage &incoming)
{
    const ChatMessage &held = *heldPtr;
    const std::optional<ChatMedia> media = coalesceMedia(held.media, incoming.media);
    const std::optional<ChatLocation> location = held.location ? held.location : incoming.location;
    const QString body = coalesceBody(held.body, incoming.body);
    const std::optional<QString> serverMsgId = mergePreferServer(held.serverMsgId, incoming.serverMsgId);
    const std::optional<QByteArray> localPreview = mergePreferPreview(held.localPreview, incoming.localPreview);
    const QString status = mergePreferStatus(held, incoming);
    const bool recalled = held.recalled || incoming.recalled;
    const bool readAvailable = held.readAvailable || incoming.readAvailable;
    const bool allRead = held.allRead || incoming.allRead;
    const bool videoUntranscoded = held.videoUntranscoded || incoming.videoUntranscoded;
    const bool coreBacked = held.coreBacked || incoming.coreBacked;
    const int readCount = std::max(held.readCount, incoming.readCount);
    const int readTotal = std::max(held.readTotal, incoming.readTotal);
    const QList<ChatMention> &mentions = incoming.mentions.isEmpty() ? held.mentions : incoming.mentions;
    const qint64 id = !held.coreBacked && incoming.coreBacked && incoming.id >= 1 ? incoming.id : held.id;

    if (id == held.id && media == held.media && location == held.location && body == held.body
        && serverMsgId == held.serverMsgId && localPreview == held.localPreview && status == held.status
        && recalled == held.recalled && readAvailable == held.readAvailable && allRead == held.allRead
        && videoUntranscoded == held.videoUntranscoded && coreBacked == held.coreBacked
        && readCount == held.readCount && readTotal == held.readTotal && mergeSameMentions(mentions, held.mentions))
        return heldPtr;

    ChatMessage::Changes changes;
    changes.media = media;
    changes.location = location;
    changes.body = body;
    changes.serverMsgId = serverMsgId;
    changes.localPreview = localPreview;
    changes.status = status;
    changes.recalled = recalled;
    changes.readAvailable = readAvailable;
    changes.allRead = allRead;
    changes.videoUntranscoded = videoUntranscoded;
    changes.coreBacked = coreBacked;
    changes.readCount = readCount;
    changes.readTotal = readTotal;
    changes.mentions = mentions;
    changes.id = id;
    return shareChatMessage(held.copyWith(changes));
}

ChatHistory foldIncomingMessages(const ChatHistory &current, const ChatHistory &incoming, ChatHistoryIndex *held)
{
    if (incoming.isEmpty())
        return current;
    ChatHistory folded = current; // shares the data until the first change
    // A held index is shared until a message is appended to it.
    MergeMatchIndex index = held ? held->of(current).index : MergeMatchIndex(folded);
    bool changed = false;
    for (const SharedChatMessage &message : incoming) {
        const qsizetype at = index.find(folded, *message);
        if (at < 0) {
            folded.append(message);
            index.note(*message, folded.size() - 1);
            changed = true;
            continue;
        }
        SharedChatMessage merged = mergeHeldWithIncoming(folded.at(at), *message);
        if (merged != folded.at(at)) {
            folded[at] = std::move(merged);
            changed = true;
        }
    }
    return changed ? folded : current;
}

ChatHistory rebaseHistoryPage(const ChatHistory &current, const ChatHistory &fresh)
{
    QList<bool> matched(current.size(), false);
    ChatHistory rebased;
    rebased.reserve(fresh.size());
    const MergeMatchIndex index(current);
    for (const SharedChatMessage &message : fresh) {
        const qsizetype at = index.find(current, *message);
        if (at < 0) {
            rebased.append(message);
            continue;
        }
        matched[at] = true;
        rebased.append(mergeHeldWithIncoming(current.at(at), *message));
    }
    // Local copies still on their way, or failed, outlive a page read again.
    for (qsizetype i = 0; i < current.size(); ++i) {
        if (!matched.at(i) && mergeIsLocalSendState(current.at(i)->status))
            rebased.append(current.at(i));
    }
    return rebased;
}

} // namespace orvane

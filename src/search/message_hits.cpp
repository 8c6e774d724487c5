/*
 * Builds search hits from local messages and from cloud results in one common shape, then orders
 * and joins them. Both builders store the server's message id as text, and mergeMessageHits relies
 * on that to recognise a message found in both places. Hits without an id are never treated as
 * duplicates.
 */
#include "search/message_hits.h"

#include <QSet>
#include <algorithm>

namespace orvane {
namespace {

// Returns a reference into the hit or to the static empty text, so the hit must outlive its use.
const QString &hitIdOrEmpty(const MessageSearchHit &hit)
{
    static const QString empty;
    return hit.messageId ? *hit.messageId : empty;
}

bool isTeamConversationType(int type)
{
    return type == 2 || type == 3;
}

} // namespace

MessageSearchHit localHitOf(const ChatMessage &message, const ConversationSummary &conversation)
{
    MessageSearchHit hit;
    hit.text = message.body;
    hit.sentAt = message.sentAt;
    hit.conversationTitle = conversation.peer.title();
    const bool team = conversation.peer.isTeam();
    hit.conversationType = team ? 2 : 1;
    // An empty server id is left unset, the same as an absent one.
    if (message.serverMsgId && !message.serverMsgId->isEmpty())
        hit.messageId = message.serverMsgId;
    hit.conversation = conversation;
    if (!team)
        hit.peerAccid = conversation.peer.accid;
    hit.teamId = conversation.peer.teamId;
    hit.fromCloud = false;
    return hit;
}

void sortLocalHits(QList<MessageSearchHit> &hits)
{
    std::stable_sort(hits.begin(), hits.end(), [](const MessageSearchHit &a, const MessageSearchHit &b) {
        if (a.sentAt != b.sentAt)
            return a.sentAt > b.sentAt;
        // Ids compare as text, so "10" comes before "9".
        return hitIdOrEmpty(a) < hitIdOrEmpty(b);
    });
}

QList<MessageSearchHit> cloudHitsFrom(const CloudMessageSearch &search)
{
    QList<MessageSearchHit> hits;
    hits.reserve(search.items.size());
    for (const CloudMessageHit &item : search.items) {
        MessageSearchHit hit;
        hit.text = item.text;
        // A hit without a time gets 0 and so sorts behind those with a positive time.
        hit.sentAt = item.sentAt.value_or(0);
        if (isTeamConversationType(item.conversationType))
            hit.conversationTitle = item.teamId.value_or(QStringLiteral("群聊"));
        else
            hit.conversationTitle = item.accid.value_or(item.senderAccid);
        hit.conversationType = item.conversationType;
        hit.messageId = QString::number(item.messageServerId);
        hit.peerAccid = item.accid;
        hit.teamId = item.teamId;
        hit.fromCloud = true;
        hits.append(hit);
    }
    return hits;
}

QList<MessageSearchHit> mergeMessageHits(const QList<MessageSearchHit> &cloudHits,
                                         const QList<MessageSearchHit> &localHits)
{
    QList<MessageSearchHit> all = localHits + cloudHits;
    // Time decides first which copy survives: at equal times the local one leads and the cloud one
    // is skipped below, but a cloud copy dated 2001 beats a local one dated 2000.
    std::stable_sort(all.begin(), all.end(), [](const MessageSearchHit &a, const MessageSearchHit &b) {
        if (a.sentAt != b.sentAt)
            return a.sentAt > b.sentAt;
        if (a.fromCloud != b.fromCloud)
            return !a.fromCloud;
        return hitIdOrEmpty(a) < hitIdOrEmpty(b);
    });
    QList<MessageSearchHit> merged;
    merged.reserve(all.size());
    QSet<QString> seen;
    for (const MessageSearchHit &hit : all) {
        const QString &id = hitIdOrEmpty(hit);
        // Hits without an id all pass; otherwise the first would hide the rest.
        if (!id.isEmpty()) {
            if (seen.contains(id))
                continue;
            seen.insert(id);
        }
        merged.append(hit);
    }
    return merged;
}

} // namespace orvane

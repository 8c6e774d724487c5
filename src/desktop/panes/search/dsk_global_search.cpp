/*
 * Turns search input and results into one kind of hit that a list can show. The functions share no
 * state: one removes unfinished input-method text from the query, one matches the people and rows
 * it is given, and one converts the results of the message search. Both hit builders keep the hits
 * of a bucket next to each other, so a list can start a group wherever the bucket changes.
 */
#include "desktop/panes/search/dsk_global_search.h"

#include "desktop/controls/dsk_fuzzy_hit.h"
#include "im/hidden/hidden_keys.h"
#include "search/highlight.h"

#include <algorithm>

namespace orvane {

// No default case, so a compiler can warn when a new bucket is left out here.
QString dskSearchBucketName(DskSearchBucket bucket)
{
    switch (bucket) {
    case DskSearchBucket::contact:
        return QStringLiteral("contact");
    case DskSearchBucket::chat:
        return QStringLiteral("chat");
    case DskSearchBucket::team:
        return QStringLiteral("team");
    case DskSearchBucket::message:
        return QStringLiteral("message");
    }
    return QString();
}

// The chat and message headers are easily confused: 消息 stands over matching chat rows, 聊天记录 over
// single messages found in the history.
QString dskSearchBucketHeader(DskSearchBucket bucket)
{
    switch (bucket) {
    case DskSearchBucket::contact:
        return QStringLiteral("联系人");
    case DskSearchBucket::chat:
        return QStringLiteral("消息");
    case DskSearchBucket::team:
        return QStringLiteral("群");
    case DskSearchBucket::message:
        return QStringLiteral("聊天记录");
    }
    return QString();
}

QString dskCommittedQuery(const QString &text, int composingStart, int composingEnd)
{
    if (composingStart < 0 || composingEnd < 0 || composingStart == composingEnd || text.isEmpty())
        return text;
    // With "abcde" and the range 1 to 3 the result is "ade"; an end of 9 is clamped to 5 and
    // leaves "a". The end is clamped to no less than the start, so a reversed range such as 4 to 2
    // removes nothing.
    const int size = int(text.size());
    const int start = std::clamp(composingStart, 0, size);
    const int end = std::clamp(composingEnd, start, size);
    return text.left(start) + text.mid(end);
}

QList<DskSearchHit> dskGlobalSearch(const QList<DskPerson> &people, const QString &query,
                                    const QList<DskListEntry> &rows)
{
    const QString q = query.trimmed();
    if (q.isEmpty())
        return {};
    // The rows mix chats and teams, but the contacts go between the two, so teams are collected
    // apart and appended last.
    QList<DskSearchHit> chats;
    QList<DskSearchHit> teams;
    for (const DskListEntry &row : rows) {
        if (!dskFuzzyHit(q, {row.title, row.preview}))
            continue;
        DskSearchHit hit{row.isTeam ? DskSearchBucket::team : DskSearchBucket::chat, row.key, row.title,
                         row.preview, std::nullopt, row.isTeam};
        (row.isTeam ? teams : chats).append(hit);
    }
    QList<DskSearchHit> hits = chats;
    for (const DskPerson &person : people) {
        // A missing account is matched as an empty string. If it is missing or blank, the subtitle
        // falls back to 好友.
        const QString account = person.account.value_or(QString());
        if (!dskFuzzyHit(q, {person.name, account}))
            continue;
        const QString line = account.trimmed();
        hits.append({DskSearchBucket::contact, person.accid, person.name,
                     line.isEmpty() ? QStringLiteral("好友") : line, person, false});
    }
    hits.append(teams);
    return hits;
}

QList<DskSearchHit> dskMessageHits(const QList<MessageSearchHit> &messages, const QString &query)
{
    QList<DskSearchHit> hits;
    for (const MessageSearchHit &message : messages) {
        std::optional<QString> key;
        // This first value lasts only when neither a conversation nor a team id is given; those
        // two branches set it themselves. The full conversation is preferred, then the team id,
        // then the peer's account.
        bool team = message.conversationType == 2 || message.conversationType == 3;
        if (message.conversation) {
            key = hiddenConversationKeyOf(*message.conversation);
            team = message.conversation->peer.isTeam();
        } else if (message.teamId) {
            key = hiddenConversationKeyForPeer(*message.teamId, true);
            team = true;
        } else if (message.peerAccid) {
            key = hiddenConversationKeyForPeer(*message.peerAccid, false);
        }
        if (!key)
            continue;
        DskSearchHit hit{DskSearchBucket::message, *key, message.conversationTitle, message.text,
                         std::nullopt, team};
        // Cut from the same text that serves as the subtitle, so a row can paint the slices in its
        // place.
        hit.slices = highlightSlices(message.text, query);
        hits.append(std::move(hit));
    }
    return hits;
}

} // namespace orvane

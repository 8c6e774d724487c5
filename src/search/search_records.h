#pragma once

#include "core/records/conversation_summary.h"
#include "core/base/time_source.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// One message that matched, found in the IM service's local store or by the product server.
struct MessageSearchHit
{
    QString text;
    Instant sentAt = 0;
    QString conversationTitle;
    int conversationType = 1; // 2 and 3 are team conversations
    std::optional<QString> messageId;
    std::optional<ConversationSummary> conversation; // the scanned row; none for cloud hits
    std::optional<QString> peerAccid;
    std::optional<QString> teamId;
    bool fromCloud = false;

    bool operator==(const MessageSearchHit &) const = default;
};

// One friend that matched.
struct ContactSearchHit
{
    QString accid;
    std::optional<QString> nickname;
    std::optional<QString> remark;

    // The trimmed remark, else the trimmed nickname, else "用户".
    QString title() const;

    bool operator==(const ContactSearchHit &) const = default;
};

// One joined team that matched.
struct GroupSearchHit
{
    QString teamId;
    QString name;

    // The trimmed name, or "群聊" when it is blank.
    QString title() const;

    bool operator==(const GroupSearchHit &) const = default;
};

// What the local scan found and how much it read.
struct LocalMessageScan
{
    QList<MessageSearchHit> hits; // newest first, at most 100
    int conversationsScanned = 0;
    int messagesScanned = 0; // also the message that ended a conversation's walk
};

// The answers of one search joined. The cloud line ("云端检索暂不可用") shows when both
// cloud flags are set.
struct SearchSnapshot
{
    QList<MessageSearchHit> messages;
    QList<ContactSearchHit> friends;
    QList<GroupSearchHit> groups;
    bool cloudApplicable = true;
    bool cloudUnavailable = false;

    bool isEmpty() const { return messages.isEmpty() && friends.isEmpty() && groups.isEmpty(); }
};

// A piece of a hit's text, drawn highlighted where the query occurs.
struct HighlightSlice
{
    QString text;
    bool highlighted = false;

    bool operator==(const HighlightSlice &) const = default;
};

// The query as every matcher compares it: trimmed and lower-cased.
QString searchNeedle(const QString &query);

} // namespace orvane

#pragma once

#include "core/records/chat_quote.h"
#include "im/send/message_merge.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// A line left where a message was recalled, after the message itself left the list.
struct ChatRecallLine
{
    QString anchor; // the row key of the recalled message
    Instant at = 0;
    QString text;

    bool operator==(const ChatRecallLine &) const = default;
};

// One entry of the message list: a message or a recall line, never both.
struct ChatDisplaySlot
{
    SharedChatMessage message;
    std::optional<ChatRecallLine> notice;
    // A clock divider stands above this message.
    bool clock = false;

    Instant at() const { return message ? message->sentAt : notice->at; }
};

// The messages oldest first with the recall lines woven in by time. Lines show only in a
// one-to-one conversation with recall lines on, and never twice for a message still listed
// as recalled; recalled messages are kept there alone (they draw as their own line).
QList<ChatDisplaySlot> chatDisplaySlots(const ChatHistory &messages, QList<ChatRecallLine> notices, bool isTeam,
                                        bool showRecallNotices);

// The index of the quoted message: by client id when the quote has one, else (or when not
// found) by server id; -1 when it is not listed.
int chatLocateQuoted(const ChatHistory &messages, const ChatQuote &quote);

// chatLocateQuoted over one history for many quotes: the history is indexed once, at the first
// quote, so a list of many quoting rows is not searched once per quote. The history must
// outlive the lookup, unchanged.
class ChatQuotedLookup
{
public:
    explicit ChatQuotedLookup(const ChatHistory &messages) : messages_(messages) {}
    int locate(const ChatQuote &quote) const;

private:
    const ChatHistory &messages_;
    mutable bool indexed_ = false;
    mutable QHash<QString, int> byClientId_;
    mutable QHash<QString, int> byServerId_;
};

} // namespace orvane

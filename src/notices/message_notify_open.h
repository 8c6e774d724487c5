#pragma once

#include "core/records/auth_records.h"
#include "core/records/conversation_summary.h"
#include "notices/message_notify.h"

#include <QCoro/QCoroTask>
#include <memory>

namespace orvane {

class CoreClient;

// What a tapped conversation resolves to on the product server.
struct MessageNotifyResolved
{
    enum class Kind {
        row,          // open this conversation
        needFriend,   // the server will not open a chat with someone who is not a friend
        unauthorized, // the session is no longer valid
    };
    Kind kind = Kind::row;
    ConversationSummary row;

    bool operator==(const MessageNotifyResolved &) const = default;
};

// The outcome of opening a tapped conversation.
enum class MessageNotifyPush {
    opened,
    skipped,      // the screen that asked went away
    unauthorized, // the session is no longer valid
};

// The server's row for a tapped conversation's seed: offline, or without an id to ask with,
// the seed itself; a team as the server has it; a person's conversation opened on the server.
// Any other failure falls back to the seed, so the chat still opens on what the tap carried.
QCoro::Task<MessageNotifyResolved> resolveMessageNotifyConversation(std::shared_ptr<CoreClient> client,
                                                                    SessionInfo session, ConversationSummary seed,
                                                                    bool offline);

} // namespace orvane

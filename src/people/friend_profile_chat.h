#pragma once

#include "core/records/auth_records.h"
#include "core/records/conversation_summary.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;
class NimReadPort;
class NimSession;

// Where the IM SDK's muted flag of a found conversation is read: the port, and whether its
// local service answers (else the cloud's).
struct FriendConversationMuteSource
{
    std::shared_ptr<NimReadPort> port;
    bool local = false;
};

// The product server's first one-to-one row with exactly `accid`; its muted flag is the IM
// SDK's when `mute` names a source and the SDK lists the peer. None when there is no row or the
// list cannot be read; a failed SDK read keeps the row as the server gave it.
QCoro::Task<std::optional<ConversationSummary>> findFriendConversation(
    std::shared_ptr<CoreClient> client, SessionInfo session, QString accid,
    std::optional<FriendConversationMuteSource> mute);

// Opens the one-to-one conversation with `accid` on the server for a chat. A row without an
// IM id gets one from the IM side (signed in first; a failed sign-in is ignored), unless
// `stillWanted` says the page went meanwhile. Fails as the server's open fails.
QCoro::Task<ConversationSummary> openFriendConversation(std::shared_ptr<CoreClient> client, SessionInfo session,
                                                        QString accid, std::shared_ptr<NimSession> nim,
                                                        std::function<bool()> stillWanted);

} // namespace orvane

#pragma once

#include "core/base/json.h"
#include "core/records/peer_info.h"
#include "core/base/time_source.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// One row of the conversation list.
struct ConversationSummary
{
    // The product server's id (> 0), or the stable negative id of a row only the IM SDK
    // knows; never 0.
    qint64 id = 0;
    PeerInfo peer;
    std::optional<QString> lastBody;
    std::optional<Instant> lastAt;
    std::optional<QString> senderNickname; // of the last message
    std::optional<QString> senderAccid;    // of the last message
    int unread = 0;
    bool muted = false;
    bool stickTop = false; // set by the IM side and the stick-top store, never by the server
    std::optional<QString> nimConversationId;
    std::optional<QString> lastServerMsgId;

    // The fields a copy may replace; everything else is always copied.
    struct Changes
    {
        std::optional<qint64> id;
        std::optional<Instant> lastAt;
        std::optional<QString> lastBody;
        std::optional<bool> muted;
        std::optional<QString> nimConversationId;
        std::optional<PeerInfo> peer;
        std::optional<bool> stickTop;
        std::optional<int> unread;
    };
    ConversationSummary copyWith(const Changes &changes) const;

    bool operator==(const ConversationSummary &) const = default;
};

// A conversation row of the product server. A row without "id", or a key of the wrong JSON
// type, fails with JsonParseError.
ConversationSummary parseConversationSummary(const Json &map);

// Whether the peer is a team that has been deleted.
bool isDeletedTeamPeer(const PeerInfo &peer);
// The rows without deleted teams; one-to-one rows always stay.
QList<ConversationSummary> withoutDeletedTeams(const QList<ConversationSummary> &rows);

} // namespace orvane

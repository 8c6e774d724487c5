#pragma once

#include "core/base/time_source.h"

#include <QString>
#include <optional>

namespace orvane {

// The open chat page's report after it marked its conversation read.
struct ConversationActivity
{
    qint64 conversationId = 0; // the product server's id; 0 or below when it has none
    std::optional<QString> nimConversationId;
    std::optional<QString> peerKey; // "p2p:<account>" or "team:<team id>", as unread holds key rows
    std::optional<QString> lastBody;
    std::optional<Instant> lastAt;

    bool operator==(const ConversationActivity &) const = default;
};

} // namespace orvane

/*
 * Hands out one media lane per conversation key, made on first request and the same one on later
 * requests.
 */
#include "chat/sending/chat_outbox.h"

#include "chat/sending/chat_media_lane.h"

namespace orvane {

ChatOutbox::ChatOutbox() = default;
ChatOutbox::~ChatOutbox() = default;

ChatMediaLane &ChatOutbox::lane(const QString &key)
{
    std::shared_ptr<ChatMediaLane> &held = lanes_[key];
    if (!held)
        held = std::make_shared<ChatMediaLane>();
    return *held;
}

} // namespace orvane

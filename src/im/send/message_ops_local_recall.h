#pragma once

#include <QString>
#include <optional>

namespace orvane {

struct ChatMessage;

// The copy a recalled message leaves on screen: ids, sender, receiver, nickname, body, time
// and read state stay; it becomes a plain text record marked recalled, without media,
// location, card, quote, mentions, progress or preview. The recaller is the one given, else
// the message's own, else its sender.
ChatMessage applyLocalRecall(const ChatMessage &message, const std::optional<QString> &recalledBy = std::nullopt);

} // namespace orvane

#pragma once

#include "core/base/json.h"

#include <QString>
#include <optional>

namespace orvane {

// The quoted message carried in a text message's server extension.
struct ChatQuote
{
    std::optional<QString> serverId;
    std::optional<QString> clientId;
    QString from; // sender of the quoted message
    QString name; // the name shown for that sender
    QString kind; // "text", "image", "file", "voice" or "video"
    QString text; // at most 100 code points

    // {"serverId", "clientId", "from", "name", "kind", "text"} in that order; a missing id is "".
    Json toJson() const;
    // None unless the value is an object with a server or a client id text. Keys holding
    // anything but a string read as empty; an unknown kind reads as "text".
    static std::optional<ChatQuote> fromJson(const Json &value);

    bool operator==(const ChatQuote &) const = default;
};

// The longest quoted summary and sender label, in code points.
inline constexpr qsizetype kChatQuoteTextCodePoints = 100;
inline constexpr qsizetype kChatQuoteNameCodePoints = 32;

// The quote of a server extension text; none when the extension carries no usable quote
// (no "quote" object, or neither a server nor a client id). Never fails.
std::optional<ChatQuote> decodeQuoteExtension(const std::optional<QString> &serverExtension);

} // namespace orvane

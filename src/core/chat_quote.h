#pragma once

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

    bool operator==(const ChatQuote &) const = default;
};

// The quote of a server extension text; none when the extension carries no usable quote
// (no "quote" object, or neither a server nor a client id). Never fails.
std::optional<ChatQuote> decodeQuoteExtension(const std::optional<QString> &serverExtension);

} // namespace orvane

#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// One mention carried in a text message's server extension.
struct ChatMention
{
    QString accid;                 // never empty
    QString scope = QStringLiteral("team");
    std::optional<QString> anchor; // the name written after the "@"

    bool operator==(const ChatMention &) const = default;
};

// The mentions of a server extension text, in order. Entries may be plain account id texts
// or objects {"accid"|"userId", "scope", "anchor"|"label"}; unusable entries are skipped and
// a malformed extension gives no mentions. Never fails.
QList<ChatMention> decodeChatMentions(const std::optional<QString> &serverExtension);

} // namespace orvane

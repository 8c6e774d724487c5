#pragma once

#include "core/records/chat_message.h"
#include "core/records/chat_quote.h"
#include "core/records/peer_info.h"
#include "core/records/team_profile.h"

#include <QSet>
#include <QString>
#include <optional>

namespace orvane {

class PersonNameBook;

inline const QString kQuotedRecalledText = QStringLiteral("原消息已撤回");

// "text", "image", "file", "voice" or "video"; none for a recalled message and for kinds
// that cannot be quoted (location, card, notices).
std::optional<QString> chatQuoteKindOf(const ChatMessage &message);
// One line for the quoted content ("[图片]", "[文件] name", the text with blanks folded),
// at most kChatQuoteTextCodePoints code points.
QString chatQuoteSummaryOf(const ChatMessage &message);
// The quote of a message being replied to; the label falls back to the sender's account id.
// None when the message cannot be quoted or has neither a server nor a client id.
std::optional<ChatQuote> quoteFromMessage(const ChatMessage &message, const QString &name);

// Whether one of the quote's keys ("c:" client id, "s:" server id) is among the keys of
// messages known to be recalled.
bool chatQuoteRecalledIn(const QSet<QString> &recalledKeys, const ChatQuote &quote);

// What the sender of a message is called in a new quote.
struct ChatQuoteNaming
{
    QString ownAccid;
    std::optional<QString> ownNickname; // the loaded own profile's nickname
    const TeamProfile *team = nullptr;  // the loaded team, in a team chat
    PeerInfo peer;                      // the other side of a one-to-one chat
};
// Own messages: the own nickname, else "我"; others: the chain label with the team
// nickname, else (one-to-one) the peer's label, else the account id.
QString chatQuoteNameOf(const ChatMessage &message, const ChatQuoteNaming &naming, const PersonNameBook &book);

// "回复 name：text": the one line of the bar above the composer.
QString chatQuoteBarLabel(const ChatQuote &quote);
// "name：text", or "原消息已撤回" when the quoted message is known to be recalled.
QString chatQuoteBlockLabel(const ChatQuote &quote, bool recalled);

} // namespace orvane

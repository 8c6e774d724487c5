/*
 * Builds the quote that a reply carries and the texts that show it. quoteFromMessage takes the
 * kind from chatQuoteKindOf, which also decides whether a message can be quoted at all, and the
 * content line from chatQuoteSummaryOf. The sender's name comes in from the caller;
 * chatQuoteNameOf works one out from the own profile, the team or the peer. The label functions
 * only join the fields of a finished quote.
 */
#include "chat/chat_quote.h"

#include "chat/chat_mention.h"
#include "chat/rows/chat_message_kind.h"
#include "chat/screens/chat_recall_notices.h"
#include "contacts/person_name_book.h"
#include "core/records/person_names.h"
#include "core/base/text_cut.h"

#include <QRegularExpression>

namespace orvane {

std::optional<QString> chatQuoteKindOf(const ChatMessage &message)
{
    if (chatIsRecalled(message))
        return std::nullopt;
    const QString &kind = message.kind;
    if (kind == QLatin1String("text") || kind == QLatin1String("image") || kind == QLatin1String("file")
        || kind == QLatin1String("video"))
        return kind;
    // Quotes use their own word for sound messages: the record's "audio" becomes "voice", while
    // the other four kinds keep their name.
    if (kind == QLatin1String("audio"))
        return QStringLiteral("voice");
    return std::nullopt;
}

QString chatQuoteSummaryOf(const ChatMessage &message)
{
    QString summary;
    if (message.isImage()) {
        summary = QStringLiteral("[图片]");
    } else if (message.isAudio()) {
        summary = QStringLiteral("[语音]");
    } else if (message.isVideo()) {
        summary = QStringLiteral("[视频]");
    } else if (message.isFile()) {
        const QString name = message.media ? message.media->name.trimmed() : QString();
        summary = name.isEmpty() ? QStringLiteral("[文件]") : QStringLiteral("[文件] ") + name;
    } else {
        // Line breaks and tabs fold too, so a body of "a", two line breaks and "b" becomes "a b".
        // The pattern is static and is built only once.
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        summary = QString(message.body).replace(blanks, QStringLiteral(" ")).trimmed();
    }
    // The cut comes last, so the bracketed label and the file name count towards the limit as
    // well.
    return clipToCodePoints(summary, kChatQuoteTextCodePoints);
}

std::optional<ChatQuote> quoteFromMessage(const ChatMessage &message, const QString &name)
{
    const std::optional<QString> kind = chatQuoteKindOf(message);
    if (!kind)
        return std::nullopt;
    const QString serverId = message.serverMsgId.value_or(QString()).trimmed();
    const QString clientId = message.clientMsgId.trimmed();
    // The ids are what chatQuoteRecalledIn later matches, so a quote with neither could not be
    // tied to its message. One of the two is enough.
    if (serverId.isEmpty() && clientId.isEmpty())
        return std::nullopt;
    const QString label = name.trimmed().isEmpty() ? message.senderAccid : name.trimmed();
    ChatQuote quote;
    if (!serverId.isEmpty())
        quote.serverId = serverId;
    if (!clientId.isEmpty())
        quote.clientId = clientId;
    quote.from = message.senderAccid;
    quote.name = clipToCodePoints(label, kChatQuoteNameCodePoints);
    quote.kind = *kind;
    quote.text = chatQuoteSummaryOf(message);
    return quote;
}

bool chatQuoteRecalledIn(const QSet<QString> &recalledKeys, const ChatQuote &quote)
{
    // One shared key is enough: a quote that holds both ids is found even if the recall is known
    // under only one of them.
    return recalledKeys.intersects(
        chatQuoteKeysOf(quote.clientId.value_or(QString()), quote.serverId.value_or(QString())));
}

QString chatQuoteNameOf(const ChatMessage &message, const ChatQuoteNaming &naming, const PersonNameBook &book)
{
    const QString &sender = message.senderAccid;
    // Own messages are settled here and never reach the chain label or the book.
    if (sender == naming.ownAccid) {
        const QString nickname = naming.ownNickname.value_or(QString()).trimmed();
        return nickname.isEmpty() ? QStringLiteral("我") : nickname;
    }
    const TeamMemberInfo *member = nullptr;
    if (naming.team)
        for (const TeamMemberInfo &candidate : naming.team->members)
            if (candidate.accid == sender) {
                member = &candidate;
                break;
            }
    // The nickname carried by the message wins; the member list's replaces it only when it is no
    // usable label for this sender. The team nickname goes into the chain separately.
    std::optional<QString> nickname = message.senderNickname;
    if (!usablePersonLabel(nickname, sender) && member)
        nickname = member->nickname;
    std::optional<QString> label =
        chatPersonChainLabel(sender, nickname, member ? member->teamNick : std::nullopt, book);
    // The peer stands in only outside a team, where it is the one other person in the chat.
    if (!label && !naming.team && !naming.peer.isTeam() && !naming.peer.accid.isEmpty())
        label = chatPersonChainLabel(naming.peer.accid, naming.peer.nickname, std::nullopt, book);
    return label.value_or(sender);
}

QString chatQuoteBarLabel(const ChatQuote &quote)
{
    return QStringLiteral("回复 ") + quote.name + QStringLiteral("：") + quote.text;
}

QString chatQuoteBlockLabel(const ChatQuote &quote, bool recalled)
{
    return recalled ? kQuotedRecalledText : quote.name + QStringLiteral("：") + quote.text;
}

} // namespace orvane

/*
 * Reads and writes the quote held in a message's server extension. Decoding goes from the raw text
 * through a substring test and a JSON parse to the "quote" member, which ChatQuote::fromJson
 * checks and normalises. toJson writes a missing id as "", and fromJson turns "" back into none,
 * so absent ids survive the round trip.
 */
#include "core/records/chat_quote.h"

#include "core/base/json_in.h"
#include "core/base/json_read.h"
#include "core/base/text_cut.h"

#include <QStringList>

namespace orvane {
namespace {

// Only strings count: an id sent as a number is not an id this client wrote.
QString quoteTrimmed(const Json &object, const char *key)
{
    const Json *value = jsonMember(object, key);
    return value ? jsonText(*value).trimmed() : QString();
}

std::optional<QString> quoteIdOf(const QString &id)
{
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

} // namespace

Json ChatQuote::toJson() const
{
    Json out = Json::object();
    out["serverId"] = utf8(serverId.value_or(QString()));
    out["clientId"] = utf8(clientId.value_or(QString()));
    out["from"] = utf8(from);
    out["name"] = utf8(name);
    out["kind"] = utf8(kind);
    out["text"] = utf8(text);
    return out;
}

std::optional<ChatQuote> ChatQuote::fromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const QString serverId = quoteTrimmed(value, "serverId");
    const QString clientId = quoteTrimmed(value, "clientId");
    // One id is enough to keep the quote. Ids are already trimmed, so one made of blanks counts as
    // missing.
    if (serverId.isEmpty() && clientId.isEmpty())
        return std::nullopt;
    static const QStringList kinds = {QStringLiteral("text"), QStringLiteral("image"), QStringLiteral("file"),
                                      QStringLiteral("voice"), QStringLiteral("video")};
    const QString kind = quoteTrimmed(value, "kind");
    ChatQuote out;
    out.serverId = quoteIdOf(serverId);
    out.clientId = quoteIdOf(clientId);
    out.from = quoteTrimmed(value, "from");
    out.name = quoteTrimmed(value, "name");
    // The match is exact and case-sensitive: both "card" and "Image" become "text".
    out.kind = kinds.contains(kind) ? kind : QStringLiteral("text");
    // Trimming comes before the cut, so leading blanks do not use up the limit.
    out.text = clipToCodePoints(quoteTrimmed(value, "text"), kChatQuoteTextCodePoints);
    return out;
}

std::optional<ChatQuote> decodeQuoteExtension(const std::optional<QString> &serverExtension)
{
    if (!serverExtension)
        return std::nullopt;
    const QString text = serverExtension->trimmed();
    // Extensions that carry only mentions are common; they are not parsed twice.
    if (text.isEmpty() || !text.contains(QLatin1String("quote")))
        return std::nullopt;
    const std::optional<Json> decoded = parseJsonIn(text);
    // Valid JSON need not be an object: a bare string containing the word "quote" passes the test
    // above and stops here.
    if (!decoded || !decoded->is_object())
        return std::nullopt;
    const Json *quote = jsonMember(*decoded, "quote");
    return quote ? ChatQuote::fromJson(*quote) : std::nullopt;
}

} // namespace orvane

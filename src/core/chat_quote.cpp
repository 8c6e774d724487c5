/*
 * Decodes the quoted message out of a server extension text. Cheap tests on the text come before
 * the parse, then the "quote" object must give at least one id; the other fields are optional and
 * fall back to defaults.
 */
#include "core/chat_quote.h"

#include "core/json.h"
#include "core/json_in.h"
#include "core/json_read.h"
#include "core/text_cut.h"

namespace orvane {
namespace {

constexpr qsizetype kQuoteTextCodePoints = 100;

// The member's text, trimmed; empty when the key is absent or null, so callers need no separate
// test for a missing key.
QString quoteTrimmed(const Json &object, const char *key)
{
    const Json *value = jsonMember(object, key);
    return value ? jsonText(*value).trimmed() : QString();
}

} // namespace

std::optional<ChatQuote> decodeQuoteExtension(const std::optional<QString> &serverExtension)
{
    if (!serverExtension)
        return std::nullopt;
    const QString text = serverExtension->trimmed();
    // Spares parsing an extension that cannot hold the key; the word may still occur elsewhere in
    // it, so the object is looked up below.
    if (text.isEmpty() || !text.contains(QLatin1String("quote")))
        return std::nullopt;
    const std::optional<Json> decoded = parseJsonIn(text);
    if (!decoded || !decoded->is_object())
        return std::nullopt;
    const Json *quote = jsonMember(*decoded, "quote");
    if (!quote || !quote->is_object())
        return std::nullopt;

    const QString serverId = quoteTrimmed(*quote, "serverId");
    const QString clientId = quoteTrimmed(*quote, "clientId");
    if (serverId.isEmpty() && clientId.isEmpty())
        return std::nullopt;
    ChatQuote out;
    // A blank id stays none, so a set id is never an empty string.
    if (!serverId.isEmpty())
        out.serverId = serverId;
    if (!clientId.isEmpty())
        out.clientId = clientId;
    const QString kind = quoteTrimmed(*quote, "kind");
    static const QStringList kinds = {QStringLiteral("text"), QStringLiteral("image"), QStringLiteral("file"),
                                      QStringLiteral("voice"), QStringLiteral("video")};
    // An unknown or missing kind is shown as text instead of dropping the quote.
    out.kind = kinds.contains(kind) ? kind : QStringLiteral("text");
    out.from = quoteTrimmed(*quote, "from");
    out.name = quoteTrimmed(*quote, "name");
    // A quoted text of 150 code points becomes its first 99 and "…".
    out.text = clipToCodePoints(quoteTrimmed(*quote, "text"), kQuoteTextCodePoints);
    return out;
}

} // namespace orvane

/*
 * Turns the text of a message's server extension into a list of mentions. A cheap substring test
 * comes before the JSON parse, and each array entry is then read by itself, so an unusable entry
 * costs nothing but itself. Plain strings and objects both end as the same struct with a non-empty
 * accid.
 */
#include "core/records/chat_mention.h"

#include "core/base/json.h"
#include "core/base/json_in.h"
#include "core/base/json_read.h"

namespace orvane {
namespace {

// The text form of the first of two keys that is present, trimmed.
QString mentionTextOf(const Json &entry, const char *key, const char *otherKey)
{
    const Json *value = jsonMember(entry, key);
    if (!value)
        value = jsonMember(entry, otherKey);
    if (!value)
        return QString();
    // A present first key wins even when its text is empty: {"accid": "", "userId": "7"} gives "",
    // and the caller drops the entry.
    return jsonTextForm(*value, key).value_or(QString()).trimmed();
}

std::optional<ChatMention> mentionFromEntry(const Json &entry)
{
    if (entry.is_string()) {
        const QString accid = jsonText(entry).trimmed();
        if (accid.isEmpty())
            return std::nullopt;
        return ChatMention{accid, QStringLiteral("team"), std::nullopt};
    }
    if (!entry.is_object())
        return std::nullopt;
    ChatMention mention;
    mention.accid = mentionTextOf(entry, "accid", "userId");
    if (mention.accid.isEmpty())
        return std::nullopt;
    // Scope has no second name, so the same key is passed twice.
    const QString scope = mentionTextOf(entry, "scope", "scope");
    mention.scope = scope.isEmpty() ? QStringLiteral("team") : scope;
    const Json *anchor = jsonMember(entry, "anchor");
    if (!anchor)
        anchor = jsonMember(entry, "label");
    // "label" is looked up just when "anchor" is absent; an anchor that is not a string leaves the
    // field unset.
    if (anchor && anchor->is_string()) {
        const QString text = jsonText(*anchor).trimmed();
        if (!text.isEmpty())
            mention.anchor = text;
    }
    return mention;
}

} // namespace

QList<ChatMention> decodeChatMentions(const std::optional<QString> &serverExtension)
{
    if (!serverExtension)
        return {};
    const QString text = serverExtension->trimmed();
    // This is a filter and no proof: the word may sit inside some value, so the member is still
    // looked up after parsing.
    if (text.isEmpty() || !text.contains(QLatin1String("mentions")))
        return {};
    // The reader refuses an extension nested too deeply to be written out as text.
    const std::optional<Json> decoded = parseJsonIn(text);
    const Json *list = decoded ? jsonMember(*decoded, "mentions") : nullptr;
    if (!list || !list->is_array())
        return {};
    QList<ChatMention> mentions;
    for (const Json &entry : *list)
        if (auto mention = mentionFromEntry(entry))
            mentions.append(std::move(*mention));
    return mentions;
}

} // namespace orvane

/*
 * Reads, writes and labels shared contact and team cards. Reading and writing use the same limits
 * for name and avatar, and writing drops blank values. A card without the id its type calls for is
 * not read at all.
 */
#include "core/records/chat_card.h"

#include "core/base/json_read.h"
#include "core/base/text_cut.h"

namespace orvane {
namespace {

// The trimmed text is what gets cut, so leading blanks use up none of the limit.
std::optional<QString> cardField(const Json &object, const char *key, qsizetype limit)
{
    if (auto text = readTrimmedText(object, key))
        return cutToCodeUnits(*text, limit);
    return std::nullopt;
}

// A limit of 0 means no cut, as for the ids. Trims here too, since the fields can be set without
// going through fromJson.
void putCardField(Json &out, const char *key, const std::optional<QString> &value, qsizetype limit)
{
    if (!value)
        return;
    const QString trimmed = value->trimmed();
    if (!trimmed.isEmpty())
        out[key] = utf8(limit > 0 ? cutToCodeUnits(trimmed, limit) : trimmed);
}

} // namespace

// A contact named " Ann " gives "[联系人] Ann"; a blank name leaves the bare label, without the
// trailing space.
QString ChatCard::preview() const
{
    const QString n = name.value_or(QString()).trimmed();
    if (type == QLatin1String("contact"))
        return n.isEmpty() ? QStringLiteral("[联系人]") : QStringLiteral("[联系人] ") + n;
    if (type == QLatin1String("team"))
        return n.isEmpty() ? QStringLiteral("[群卡片]") : QStringLiteral("[群卡片] ") + n;
    return QStringLiteral("[卡片消息]");
}

std::optional<ChatCard> ChatCard::fromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const Json *typeValue = jsonMember(value, "type");
    const QString type = typeValue ? jsonText(*typeValue) : QString();
    const bool team = type == QLatin1String("team");
    // The match is exact: "Team" is refused, and so is the empty text a missing type leaves.
    if (!team && type != QLatin1String("contact"))
        return std::nullopt;
    ChatCard card;
    card.type = type;
    if (team) {
        card.teamId = cardField(value, "team_id", 64);
        if (!card.teamId)
            return std::nullopt;
    } else {
        card.accid = cardField(value, "accid", 64);
        if (!card.accid)
            return std::nullopt;
    }
    card.name = cardField(value, "name", 128);
    card.avatar = cardField(value, "avatar", 512);
    return card;
}

Json ChatCard::toJson() const
{
    Json out = Json::object();
    out["type"] = utf8(type);
    putCardField(out, "team_id", teamId, 0);
    putCardField(out, "accid", accid, 0);
    putCardField(out, "name", name, 128);
    putCardField(out, "avatar", avatar, 512);
    return out;
}

} // namespace orvane

/*
 * Converts a message line to and from its JSON form and chooses the text a child window shows for
 * a message.
 */
#include "desktop/child/dsk_child_line.h"

#include "core/records/chat_message.h"

namespace orvane {

Json DskChildLine::toJson() const
{
    Json out = Json::object();
    out["id"] = utf8(id);
    out["text"] = utf8(text);
    out["mine"] = mine;
    return out;
}

std::optional<DskChildLine> DskChildLine::parse(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto id = value.find("id");
    const auto text = value.find("text");
    const auto mine = value.find("mine");
    // An id of "" is refused, while the text may be empty. mine must be a real boolean, so 1 or
    // "true" rejects the line.
    if (id == value.end() || !id->is_string() || id->get_ref<const std::string &>().empty())
        return std::nullopt;
    if (text == value.end() || !text->is_string() || mine == value.end() || !mine->is_boolean())
        return std::nullopt;
    return DskChildLine{jsonText(*id), jsonText(*text), mine->get<bool>()};
}

QString dskChildLineText(const ChatMessage &message)
{
    // Checked before the body, so a recalled message never shows text it still carries.
    if (message.recalled || message.status == QLatin1String("recalled"))
        return QStringLiteral("消息已撤回");
    const QString body = message.body.trimmed();
    // Words win over the placeholder: an image with the body " hi " shows "hi", one with a blank
    // body shows "[图片]".
    if (!body.isEmpty())
        return body;
    static const struct
    {
        const char *kind;
        const char *text;
    } kPlaceholders[] = {{"image", "[图片]"}, {"file", "[文件]"},     {"audio", "[语音]"},
                         {"video", "[视频]"}, {"location", "[位置]"}, {"card", "[名片]"}};
    for (const auto &placeholder : kPlaceholders) {
        if (message.kind == QLatin1String(placeholder.kind))
            return QString::fromUtf8(placeholder.text);
    }
    return {};
}

} // namespace orvane

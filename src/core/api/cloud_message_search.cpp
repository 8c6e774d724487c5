/*
 * Turns the JSON reply of a cloud message search into a CloudMessageSearch. The availability flag
 * and reason are read first, then each usable row is appended in reply order. A malformed row is
 * skipped without failing the rest.
 */
#include "core/api/conversation_api.h"

#include "core/base/json_read.h"

namespace orvane {

CloudMessageSearch parseCloudMessageSearch(const Json &reply)
{
    CloudMessageSearch search;
    search.available = readFlag(reply, "available");
    if (const Json *reason = jsonMember(reply, "reason"); reason && reason->is_string() && !jsonText(*reason).isEmpty())
        search.reason = jsonText(*reason);
    const auto items = reply.find("items");
    // Without a row array the result still carries available and reason, with an empty list.
    if (items == reply.end() || !items->is_array())
        return search;
    for (const Json &item : *items) {
        if (!item.is_object())
            continue;
        const Json *id = jsonMember(item, "message_server_id");
        const Json *type = jsonMember(item, "conversation_type");
        // Both numbers are required: a row with the id as text, "7", is dropped, while one with 7
        // and type 1 but nothing else is kept with empty texts and no peer.
        if (!id || !type || !id->is_number_integer() || !type->is_number_integer())
            continue;
        CloudMessageHit hit;
        // is_number_integer() also accepts unsigned values, so each kind is read by its own type.
        hit.messageServerId = id->is_number_unsigned() ? qint64(id->get<quint64>()) : id->get<qint64>();
        hit.conversationType = clampToInt(type->is_number_unsigned() ? qint64(type->get<quint64>()) : type->get<qint64>());
        if (const Json *peer = jsonMember(item, "peer"); peer && peer->is_object()) {
            if (const Json *accid = jsonMember(*peer, "accid"); accid && accid->is_string() && !jsonText(*accid).isEmpty())
                hit.accid = jsonText(*accid);
            if (const Json *team = jsonMember(*peer, "team_id")) {
                const QString text = jsonTextForm(*team, "team_id").value_or(QString());
                if (!text.isEmpty())
                    hit.teamId = text;
            }
        }
        const Json *sender = jsonMember(item, "sender_accid");
        hit.senderAccid = sender && sender->is_string() ? jsonText(*sender) : QString();
        hit.sentAt = readTime(item, "sent_at");
        const Json *text = jsonMember(item, "text");
        hit.text = text && text->is_string() ? jsonText(*text) : QString();
        search.items.append(hit);
    }
    return search;
}

} // namespace orvane

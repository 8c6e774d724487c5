/*
 * Builds the placeholder line for media and location messages and the JSON body of a send call.
 * Both choose by the kind string; the body gets its common keys first and then the content that
 * belongs to the kind.
 */
#include "core/records/message_body.h"

#include "core/base/file_names.h"
#include "core/base/text_cut.h"

namespace orvane {

QString mediaBodyPlaceholder(const QString &kind, const std::optional<QString> &name,
                             const std::optional<QString> &title)
{
    if (kind == QLatin1String("image"))
        return QStringLiteral("[图片]");
    if (kind == QLatin1String("audio"))
        return QStringLiteral("[语音]");
    if (kind == QLatin1String("video"))
        return QStringLiteral("[视频]");
    if (kind == QLatin1String("location")) {
        // A blank title is still the title: only an absent one falls back to the name.
        const QString place = (title ? *title : name.value_or(QString())).trimmed();
        // A blank place gives the bare label, without a trailing space.
        return place.isEmpty() ? QStringLiteral("[位置]") : QStringLiteral("[位置] ") + place;
    }
    if (kind == QLatin1String("file")) {
        if (!name)
            return QStringLiteral("[文件]");
        // The label is added before the cut, so the limit covers it too: its 5 code units leave at
        // most 250 for the file name.
        return cutToCodeUnits(QStringLiteral("[文件] ") + fileNameOnly(*name), 255);
    }
    return QString();
}

Json buildSendMessageBody(const SendMessageFields &fields)
{
    Json body = Json::object();
    body["client_msg_id"] = utf8(fields.clientMsgId);
    body["kind"] = utf8(fields.kind);
    if (fields.delivered)
        body["delivered"] = true;
    if (fields.serverMsgId) {
        const QString id = fields.serverMsgId->trimmed();
        // A blank id counts as absent, so the key never carries an empty text.
        if (!id.isEmpty())
            body["server_msg_id"] = utf8(id);
    }
    if (fields.kind == QLatin1String("text")) {
        // A text message has this key even when no text was set; it is then empty.
        body["text"] = utf8(fields.text.value_or(QString()));
        if (fields.serverExtension && !fields.serverExtension->isEmpty())
            body["server_extension"] = utf8(*fields.serverExtension);
    } else if (fields.kind == QLatin1String("location")) {
        if (fields.location)
            body["location"] = fields.location->toJson();
    } else if (fields.media) {
        // Any kind other than text and location comes here if media is set; otherwise the body
        // keeps just the common keys.
        body["media"] = fields.media->toJson(fields.kind);
    }
    return body;
}

} // namespace orvane

#pragma once

#include "core/records/chat_location.h"
#include "core/records/chat_media.h"
#include "core/base/json.h"

#include <QString>
#include <optional>

namespace orvane {

// The one-line text that stands for a media or location message: "[图片]", "[语音]",
// "[视频]", "[位置] 外滩", "[文件] a.pdf"; empty for other kinds.
QString mediaBodyPlaceholder(const QString &kind, const std::optional<QString> &name = std::nullopt,
                             const std::optional<QString> &title = std::nullopt);

// What a send-message call to the product server carries.
struct SendMessageFields
{
    QString clientMsgId;
    QString kind;
    // Already sent through the IM service: the server only records it.
    bool delivered = false;
    std::optional<QString> serverMsgId;
    std::optional<QString> text;
    std::optional<QString> serverExtension;
    std::optional<ChatLocation> location;
    std::optional<ChatMedia> media;
};

// The body of the send-message call, keys in the order the server reads them. Card
// messages add their "card" entry themselves.
Json buildSendMessageBody(const SendMessageFields &fields);

} // namespace orvane

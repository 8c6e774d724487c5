// One message of the IM service as the chat reads it: the message's wire form, its fields, the
// chat message made of them and the card its server extension may carry. The mapping never
// fails, and a local media path is kept only for the user's own message and only inside the
// program's folders.
#include "fuzz_target.h"

#include "core/base/json_in.h"
#include "im/read/nim_message_mapping.h"
#include "im/read/nim_message_mapping_folders.h"
#include "im/read/nim_read_port_support.h"
#include "imsdk_wire/wire_codec.h"

#include <QDir>

ORVANE_FUZZ_TARGET(im_message, orvane::fuzz::App::Core)(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<orvane::Json> json = orvane::parseJsonIn(text);
    if (!json)
        return 0;
    orvane::NimMessage message;
    if (!orvane::fromWire(*json, message))
        return 0;
    static const orvane::LocalMediaFolders folders({QDir::tempPath() + QStringLiteral("/orvane-fuzz-media")});
    const orvane::NimMessageFields fields =
        orvane::nimMessageFields(message, orvane::nimMessageKindName(message.messageType));
    const orvane::ChatMessage chat = orvane::messageFromNim(fields, folders);
    if (chat.media && chat.media->localPath)
        FUZZ_CHECK(fields.fromSelf && folders.contains(*chat.media->localPath));
    (void)orvane::chatCardFromServerExtension(fields.serverExtension);
    return 0;
}

#pragma once

#include "media/files/chat_file_cache.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace orvane::media {

// Whether a video message's address may be fetched for playing: http or https with a host.
// Anything else ("file:", "data:", a relative or empty address) is never opened.
bool videoUrlPlayable(const QString &url);

// A local file of the video to play. The file host wants the session's token, so players
// never fetch addresses themselves: the file is landed in the chat-file cache, or taken from
// it. None when the address may not be fetched (the cache is not asked then) or the landing
// failed. A path the message itself names is never used: a peer could name any file.
QCoro::Task<std::optional<QString>> landVideoForPlayback(ChatFileCache &cache, ChatFileRef ref);

} // namespace orvane::media

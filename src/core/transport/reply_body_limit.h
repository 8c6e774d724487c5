#pragma once

#include <QtGlobal>

class QNetworkReply;

namespace orvane {

// The most a whole reply's body may unpack to, unless its caller sets another limit.
inline constexpr qint64 kMaxReplyBodyBytes = qint64(32) << 20;

// Sets the most the body of `reply` may unpack to (before it starts reading, as a download
// with its own cap does); past it the reply fails and holds nothing more. Replies of other
// clients than the program's own are left as they are.
void limitReplyBody(QNetworkReply *reply, qint64 maxBytes);
// Whether the reply failed because its body passed its limit.
bool replyBodyTooLarge(const QNetworkReply &reply);

} // namespace orvane

#pragma once

#include "chat/rows/chat_message_kind.h"
#include "core/base/time_source.h"

#include <QString>

namespace orvane {

// Two neighbouring slots this far apart (or more) put a clock divider above the older one.
inline constexpr Instant kChatClockGapMicros = 300'000'000;

// The widest a text bubble may be in a column of the given width: 320 for a width that is
// not finite, else the smallest of 0.7 times the width, the width less 48, and 320.
double chatBubbleMaxWidth(double columnWidth);
// The widest a self-sizing body may be: the column less the avatar and its gap, less the
// status mark when one is shown.
double chatFluidBubbleMaxWidth(double columnWidth, bool statusMarkShown);
// Own messages only: always when failed; while sending unless the body shows its own progress.
bool chatShowsStatusMark(ChatBodyKind kind, ChatSendState state, bool mine);
// The local time as "HH:mm".
QString chatClockLabel(Instant at);

} // namespace orvane

#pragma once

#include "chat/rows/chat_row_block.h"

namespace orvane {

// The image bubble: its frame, the picture slot the delegate fills, the loading, failure and
// upload overlays, the "查看原图" strip and the send-failure line.
ChatRowBlock chatRowImageBody(const ChatRowItem &row, double maxWidth, double columnWidth, const ChatRowStyle &style,
                              const ChatRowMediaState &state);
// The file card: title, size, type badge, upload and download bars and failure lines.
ChatRowBlock chatRowFileBody(const ChatRowItem &row, double maxWidth, double columnWidth, const ChatRowStyle &style,
                             const ChatRowMediaState &state);

} // namespace orvane

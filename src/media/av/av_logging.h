#pragma once

namespace orvane::media {

// libav* write only errors to the log: their progress notes would flood the program's output.
void quietLibavLogs();

} // namespace orvane::media

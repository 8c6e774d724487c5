#include "media/av/av_logging.h"

extern "C" {
#include <libavutil/log.h>
}

namespace orvane::media {

void quietLibavLogs()
{
    static const bool once = [] {
        av_log_set_level(AV_LOG_ERROR);
        return true;
    }();
    (void)once;
}

} // namespace orvane::media

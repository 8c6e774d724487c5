/*
 * Sets the process-wide libav log level once, checking first because avApi() throws without
 * FFmpeg.
 */
#include "media/av/av_logging.h"

#include "media/av/av_api.h"

namespace orvane::media {

void quietLibavLogs()
{
    static const bool once = [] {
        if (avAvailable())
            avApi().av_log_set_level(AV_LOG_ERROR);
        return true;
    }();
    (void)once;
}

} // namespace orvane::media

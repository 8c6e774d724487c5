// The sample descriptions of an MP4 file, walked box by box whatever sizes and counts it
// declares; the label the transcoder logs of its AVC configuration.
#include "fuzz_target.h"

#include "media/video/mp4_tracks.h"

ORVANE_FUZZ_TARGET(mp4_tracks, orvane::fuzz::App::Core)(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    (void)orvane::media::h264ProfileLevelLabel(bytes); // reads the tracks, then names what they hold
    return 0;
}

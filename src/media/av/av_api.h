#pragma once

// The FFmpeg libraries, loaded the first time a media file is probed, encoded or turned into a
// poster rather than linked into the program: with their own dependencies (codec libraries)
// they are about ninety shared libraries, which every start of the program paid for (some 50 ms
// and 25 MiB resident) even though most runs never touch a media file.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <stdexcept>

namespace orvane::media {

// Every FFmpeg function the program calls, by library.
#define ORVANE_AVFORMAT_FUNCTIONS(X)                                                                                   \
    X(av_interleaved_write_frame)                                                                                      \
    X(av_read_frame)                                                                                                   \
    X(av_stream_get_side_data)                                                                                         \
    X(av_write_trailer)                                                                                                \
    X(avformat_alloc_context)                                                                                          \
    X(avformat_alloc_output_context2)                                                                                  \
    X(avformat_close_input)                                                                                            \
    X(avformat_find_stream_info)                                                                                       \
    X(avformat_free_context)                                                                                           \
    X(avformat_new_stream)                                                                                             \
    X(avformat_open_input)                                                                                             \
    X(avformat_write_header)                                                                                           \
    X(avio_alloc_context)                                                                                              \
    X(avio_context_free)                                                                                               \
    X(avio_flush)
#define ORVANE_AVCODEC_FUNCTIONS(X)                                                                                    \
    X(av_packet_alloc)                                                                                                 \
    X(av_packet_free)                                                                                                  \
    X(av_packet_rescale_ts)                                                                                            \
    X(av_packet_unref)                                                                                                 \
    X(avcodec_alloc_context3)                                                                                          \
    X(avcodec_find_decoder)                                                                                            \
    X(avcodec_find_encoder_by_name)                                                                                    \
    X(avcodec_free_context)                                                                                            \
    X(avcodec_open2)                                                                                                   \
    X(avcodec_parameters_from_context)                                                                                 \
    X(avcodec_parameters_to_context)                                                                                   \
    X(avcodec_receive_frame)                                                                                           \
    X(avcodec_receive_packet)                                                                                          \
    X(avcodec_send_frame)                                                                                              \
    X(avcodec_send_packet)
#define ORVANE_AVUTIL_FUNCTIONS(X)                                                                                     \
    X(av_audio_fifo_alloc)                                                                                             \
    X(av_audio_fifo_free)                                                                                              \
    X(av_audio_fifo_read)                                                                                              \
    X(av_audio_fifo_size)                                                                                              \
    X(av_audio_fifo_write)                                                                                             \
    X(av_channel_layout_copy)                                                                                          \
    X(av_channel_layout_default)                                                                                       \
    X(av_channel_layout_uninit)                                                                                        \
    X(av_dict_free)                                                                                                    \
    X(av_dict_set)                                                                                                     \
    X(av_display_rotation_get)                                                                                         \
    X(av_frame_alloc)                                                                                                  \
    X(av_frame_free)                                                                                                   \
    X(av_frame_get_buffer)                                                                                             \
    X(av_frame_unref)                                                                                                  \
    X(av_free)                                                                                                         \
    X(av_freep)                                                                                                        \
    X(av_log_set_level)                                                                                                \
    X(av_malloc)                                                                                                       \
    X(av_max_alloc)                                                                                                    \
    X(av_rescale_q)                                                                                                    \
    X(av_strerror)
#define ORVANE_SWRESAMPLE_FUNCTIONS(X)                                                                                 \
    X(swr_alloc_set_opts2)                                                                                             \
    X(swr_convert)                                                                                                     \
    X(swr_free)                                                                                                        \
    X(swr_get_out_samples)                                                                                             \
    X(swr_init)
#define ORVANE_SWSCALE_FUNCTIONS(X)                                                                                    \
    X(sws_freeContext)                                                                                                 \
    X(sws_getContext)                                                                                                  \
    X(sws_scale)

struct AvApi
{
#define ORVANE_AV_POINTER(name) decltype(&::name) name = nullptr;
    ORVANE_AVFORMAT_FUNCTIONS(ORVANE_AV_POINTER)
    ORVANE_AVCODEC_FUNCTIONS(ORVANE_AV_POINTER)
    ORVANE_AVUTIL_FUNCTIONS(ORVANE_AV_POINTER)
    ORVANE_SWRESAMPLE_FUNCTIONS(ORVANE_AV_POINTER)
    ORVANE_SWSCALE_FUNCTIONS(ORVANE_AV_POINTER)
#undef ORVANE_AV_POINTER
};

// The largest single buffer FFmpeg may allocate in this process, set as the libraries load. No
// buffer the program's media work needs comes near it (a frame of the largest poster is a
// quarter of it); a file that declares more (a box claiming gigabytes in a kilobyte file) fails
// as unreadable instead of taking the memory.
inline constexpr size_t kAvMaxAllocation = size_t(256) << 20;

// The libraries could not be loaded (not installed, or of another major version).
class AvMissing : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The functions, the libraries loaded on the first call (thread-safe). Throws AvMissing when
// they cannot be, on this and every later call.
const AvApi &avApi();
// Whether the libraries load: media work checks first and fails as it does for a bad file.
bool avAvailable();

} // namespace orvane::media

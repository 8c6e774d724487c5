#include "media/video/video_poster.h"

#include "media/av/av_logging.h"
#include "media/ffmpeg_demuxers.h"
#include "media/media_workers.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QTransform>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

#include "media/av/av_api.h"

namespace orvane::media {
namespace {

// Owns what one poster read opened, closed in reverse however the read ends.
struct PosterRead
{
    AVFormatContext *format = nullptr;
    AVCodecContext *decoder = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    SwsContext *scaler = nullptr;

    PosterRead() = default;
    PosterRead(const PosterRead &) = delete;
    PosterRead &operator=(const PosterRead &) = delete;
    ~PosterRead()
    {
        avApi().sws_freeContext(scaler);
        avApi().av_frame_free(&frame);
        avApi().av_packet_free(&packet);
        avApi().avcodec_free_context(&decoder);
        avApi().avformat_close_input(&format);
    }
};

// The picture's quarter turns clockwise as the file asks it to be shown (0 to 3).
int posterQuarterTurns(const AVStream *stream)
{
    size_t size = 0;
    const uint8_t *matrix = avApi().av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    const double degrees = -avApi().av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
    if (!std::isfinite(degrees))
        return 0;
    const long turns = std::lround(degrees / 90.0);
    return int(((turns % 4) + 4) % 4);
}

// Whether the decoder has a frame; false when it needs more input or is done.
bool posterFrameReady(PosterRead &read)
{
    const int code = avApi().avcodec_receive_frame(read.decoder, read.frame);
    return code == 0 && read.frame->width > 0 && read.frame->height > 0;
}

bool decodeFirstFrame(PosterRead &read, int streamIndex)
{
    for (int packets = 0; packets < kVideoPosterMaxPackets; ++packets) {
        const int code = avApi().av_read_frame(read.format, read.packet);
        if (code < 0)
            break;
        const bool ours = read.packet->stream_index == streamIndex;
        const int sent = ours ? avApi().avcodec_send_packet(read.decoder, read.packet) : 0;
        avApi().av_packet_unref(read.packet);
        if (ours && (sent == 0 || sent == AVERROR(EAGAIN)) && posterFrameReady(read))
            return true;
    }
    // The end of the file or of the packets we read: whatever the decoder still holds.
    if (avApi().avcodec_send_packet(read.decoder, nullptr) < 0)
        return false;
    return posterFrameReady(read);
}

QImage scaledPosterOf(PosterRead &read, const AVStream *stream, QSize box, int turns)
{
    const AVFrame *frame = read.frame;
    if (frame->width > kVideoPosterMaxSide || frame->height > kVideoPosterMaxSide)
        return {};
    // Pixels that are not square are shown stretched to their aspect.
    AVRational aspect = frame->sample_aspect_ratio;
    if (aspect.num <= 0 || aspect.den <= 0)
        aspect = stream->sample_aspect_ratio;
    double shownWidth = frame->width;
    if (aspect.num > 0 && aspect.den > 0)
        shownWidth = std::clamp(frame->width * double(aspect.num) / aspect.den, 1.0, double(kVideoPosterMaxSide));
    QSize size(int(std::lround(shownWidth)), frame->height);
    // The box holds the picture as shown, turned or not.
    const QSize room = turns % 2 ? box.transposed() : box;
    if (size.width() > room.width() || size.height() > room.height())
        size = size.scaled(room, Qt::KeepAspectRatio);
    size = size.expandedTo(QSize(1, 1));

    read.scaler = avApi().sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), size.width(),
                                 size.height(), AV_PIX_FMT_RGB32, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!read.scaler)
        return {};
    QImage image(size, QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    uint8_t *target[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int stride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    if (avApi().sws_scale(read.scaler, frame->data, frame->linesize, 0, frame->height, target, stride) <= 0)
        return {};
    image = image.convertToFormat(QImage::Format_RGB32);
    if (turns != 0)
        image = image.transformed(QTransform().rotate(90.0 * turns));
    return image;
}

} // namespace

QImage videoPosterFrame(const QString &path, QSize box)
{
    if (path.isEmpty() || box.width() < 1 || box.height() < 1 || !avAvailable())
        return {};
    quietLibavLogs();
    PosterRead read;
    read.format = avApi().avformat_alloc_context();
    if (!read.format)
        return {};
    AVDictionary *options = nullptr;
    // Only the file itself, and only demuxers that never open another file or address.
    avApi().av_dict_set(&options, "protocol_whitelist", "file", 0);
    avApi().av_dict_set(&options, "format_whitelist", kFfmpegVideoDemuxers, 0);
    // "file:" keeps a path with a colon from naming a protocol.
    const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(path);
    const int opened = avApi().avformat_open_input(&read.format, url.constData(), nullptr, &options);
    avApi().av_dict_free(&options);
    if (opened < 0)
        return {}; // the context is freed on failure
    if (avApi().avformat_find_stream_info(read.format, nullptr) < 0)
        return {};

    int streamIndex = -1;
    for (unsigned i = 0; i < read.format->nb_streams; ++i) {
        AVStream *stream = read.format->streams[i];
        // Cover art is a one-picture stream: not a frame of the video.
        const bool video = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                           !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
        if (video && streamIndex < 0)
            streamIndex = int(i);
        else
            stream->discard = AVDISCARD_ALL; // the demuxer skips their packets
    }
    if (streamIndex < 0)
        return {};
    const AVStream *stream = read.format->streams[streamIndex];
    const AVCodecParameters *parameters = stream->codecpar;
    if (parameters->width > kVideoPosterMaxSide || parameters->height > kVideoPosterMaxSide)
        return {};
    // Only the codecs a poster child may open: any other decoder the container names is
    // never run in this process.
    if (parameters->codec_id != AV_CODEC_ID_H264 && parameters->codec_id != AV_CODEC_ID_HEVC &&
        parameters->codec_id != AV_CODEC_ID_MPEG4)
        return {};
    const AVCodec *codec = avApi().avcodec_find_decoder(parameters->codec_id);
    if (!codec)
        return {};
    read.decoder = avApi().avcodec_alloc_context3(codec);
    if (!read.decoder || avApi().avcodec_parameters_to_context(read.decoder, parameters) < 0)
        return {};
    // One picture: threads would only add frames of delay and memory.
    read.decoder->thread_count = 1;
    if (avApi().avcodec_open2(read.decoder, codec, nullptr) < 0)
        return {};
    read.packet = avApi().av_packet_alloc();
    read.frame = avApi().av_frame_alloc();
    if (!read.packet || !read.frame || !decodeFirstFrame(read, streamIndex))
        return {};
    return scaledPosterOf(read, stream, box, posterQuarterTurns(stream));
}

QCoro::Task<QImage> videoPosterFrameOffMain(QString path, QSize box)
{
    noteWorkerStarted(QStringLiteral("videoPosterFrame"));
    QFuture<QImage> future = QtConcurrent::run(&videoPosterFrame, path, box);
    QImage image = co_await future;
    co_return image;
}

} // namespace orvane::media

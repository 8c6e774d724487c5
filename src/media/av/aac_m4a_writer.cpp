/*
 * Turns blocks of PCM into a mono AAC track inside an MP4 file. write() joins the block to bytes
 * left over from the last one, resamples whole sample frames into a FIFO, cuts the FIFO into
 * encoder-sized frames and hands the resulting packets to the muxer, whose output reaches the
 * QFile through two I/O callbacks. finish() pushes out what each stage still holds, in the same
 * order, then writes the trailer. The stages share one State, and a failure recorded in it is
 * final: later writes are refused.
 */
#include "media/av/aac_m4a_writer.h"

#include "media/av/av_logging.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "media/av/av_api.h"

namespace orvane::media {

// Created only after avAvailable() has passed: the destructor calls avApi(), and a throw from
// there would end the program.
struct AacM4aWriter::State
{
    std::unique_ptr<QFile> file;
    PcmFormat input;
    int frameBytes = 0;
    QByteArray carry; // the bytes of a sample frame split across blocks
    AVFormatContext *muxer = nullptr;
    AVIOContext *io = nullptr;
    AVCodecContext *encoder = nullptr;
    AVStream *stream = nullptr;
    SwrContext *resampler = nullptr;
    AVAudioFifo *fifo = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    std::vector<float> converted;
    // Samples sent to the encoder so far, which is the next frame's timestamp in units of
    // 1/sampleRate.
    qint64 nextPts = 0;
    double lastDbfs = -std::numeric_limits<double>::infinity();
    bool headerWritten = false;
    bool failed = false;
    bool finished = false;

    ~State()
    {
        avApi().av_packet_free(&packet);
        avApi().av_frame_free(&frame);
        if (fifo)
            avApi().av_audio_fifo_free(fifo);
        avApi().swr_free(&resampler);
        avApi().avcodec_free_context(&encoder);
        if (muxer)
            avApi().avformat_free_context(muxer); // custom I/O: leaves io alone
        if (io) {
            // The buffer is freed through io because libavformat may have replaced the one
            // create() allocated.
            avApi().av_freep(&io->buffer);
            avApi().avio_context_free(&io);
        }
        if (file)
            file->close();
    }
};

namespace {

// A short write counts as an I/O error; finish() finds it again in io->error.
int writeToFile(void *opaque, uint8_t *buf, int size)
{
    auto *state = static_cast<AacM4aWriter::State *>(opaque);
    return state->file->write(reinterpret_cast<const char *>(buf), size) == size ? size : AVERROR(EIO);
}

// The muxer seeks back to fill in sizes it learns late. Returns the new position: offset -8 from
// the end of a 100-byte file gives 92.
int64_t seekInFile(void *opaque, int64_t offset, int whence)
{
    auto *state = static_cast<AacM4aWriter::State *>(opaque);
    QFile &file = *state->file;
    // AVSEEK_FORCE is a hint that may be or-ed into whence, so it is masked off before the
    // comparison.
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return file.size();
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += file.pos();
        break;
    case SEEK_END:
        offset += file.size();
        break;
    default:
        return AVERROR(EINVAL);
    }
    return file.seek(offset) ? offset : AVERROR(EIO);
}

AVSampleFormat avSampleOf(PcmSample sample)
{
    switch (sample) {
    case PcmSample::UInt8:
        return AV_SAMPLE_FMT_U8;
    case PcmSample::Int16:
        return AV_SAMPLE_FMT_S16;
    case PcmSample::Int32:
        return AV_SAMPLE_FMT_S32;
    case PcmSample::Float:
        return AV_SAMPLE_FMT_FLT;
    }
    return AV_SAMPLE_FMT_S16;
}

// Integer samples scale to -1..1: UInt8 0 gives -1.0 and 128 gives 0, Int16 16384 gives 0.5.
// memcpy lets the data start at any alignment.
double sampleAt(const char *data, qsizetype index, PcmSample sample)
{
    switch (sample) {
    case PcmSample::UInt8:
        return (static_cast<unsigned char>(data[index]) - 128) / 128.0;
    case PcmSample::Int16: {
        qint16 v;
        std::memcpy(&v, data + index * 2, 2);
        return v / 32768.0;
    }
    case PcmSample::Int32: {
        qint32 v;
        std::memcpy(&v, data + index * 4, 4);
        return v / 2147483648.0;
    }
    case PcmSample::Float: {
        float v;
        std::memcpy(&v, data + index * 4, 4);
        // One NaN or infinity would otherwise spoil the sum of the whole block.
        return std::isfinite(v) ? double(v) : 0.0;
    }
    }
    return 0.0;
}

} // namespace

// The channels are pooled into one mean. A block of Int16 samples all at 16384 has an RMS of 0.5,
// so about -6.02 dBFS.
double pcmBlockDbfs(const QByteArray &pcm, PcmSample sample)
{
    const qsizetype count = pcm.size() / pcmBytesPerSample(sample);
    if (count == 0)
        return -std::numeric_limits<double>::infinity();
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const double v = sampleAt(pcm.constData(), i, sample);
        sum += v * v;
    }
    const double rms = std::sqrt(sum / double(count));
    return rms > 0 ? 20.0 * std::log10(rms) : -std::numeric_limits<double>::infinity();
}

namespace {

// EAGAIN means the encoder wants more input, EOF that it is fully flushed; both end the loop as
// success.
bool drainPackets(AacM4aWriter::State &s)
{
    for (;;) {
        const int code = avApi().avcodec_receive_packet(s.encoder, s.packet);
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
            return true;
        if (code < 0)
            return false;
        // avformat_write_header may have changed the stream's time base, so the two can differ.
        avApi().av_packet_rescale_ts(s.packet, s.encoder->time_base, s.stream->time_base);
        s.packet->stream_index = s.stream->index;
        if (avApi().av_interleaved_write_frame(s.muxer, s.packet) < 0) // takes the packet's data
            return false;
    }
}

bool encodeFromFifo(AacM4aWriter::State &s, int samples)
{
    // The encoder may still hold a reference to the previous buffer, so each frame gets a new one.
    // Size, format and layout must be set before av_frame_get_buffer.
    avApi().av_frame_unref(s.frame);
    s.frame->nb_samples = samples;
    s.frame->format = s.encoder->sample_fmt;
    s.frame->sample_rate = s.encoder->sample_rate;
    if (avApi().av_channel_layout_copy(&s.frame->ch_layout, &s.encoder->ch_layout) < 0 || avApi().av_frame_get_buffer(s.frame, 0) < 0)
        return false;
    if (avApi().av_audio_fifo_read(s.fifo, reinterpret_cast<void **>(s.frame->data), samples) != samples)
        return false;
    s.frame->pts = s.nextPts;
    s.nextPts += samples;
    return avApi().avcodec_send_frame(s.encoder, s.frame) >= 0 && drainPackets(s);
}

// With 2500 samples queued and a frame_size of 1024, two frames go out and 452 samples wait.
bool encodeWholeFrames(AacM4aWriter::State &s)
{
    while (avApi().av_audio_fifo_size(s.fifo) >= s.encoder->frame_size) {
        if (!encodeFromFifo(s, s.encoder->frame_size))
            return false;
    }
    return true;
}

// Converts `frames` input sample frames (none: what the resampler still holds) into the fifo.
bool convertIntoFifo(AacM4aWriter::State &s, const uint8_t *input, int frames)
{
    // An upper bound that includes samples buffered in the resampler; swr_convert may return
    // fewer.
    const int room = avApi().swr_get_out_samples(s.resampler, frames);
    if (room < 0)
        return false;
    if (room == 0)
        return true;
    s.converted.resize(size_t(room));
    uint8_t *out = reinterpret_cast<uint8_t *>(s.converted.data());
    const uint8_t *in = input;
    const int got = avApi().swr_convert(s.resampler, &out, room, input ? &in : nullptr, frames);
    if (got < 0)
        return false;
    void *planes[1] = {s.converted.data()};
    return got == 0 || avApi().av_audio_fifo_write(s.fifo, planes, got) == got;
}

} // namespace

AacM4aWriter::AacM4aWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}

AacM4aWriter::~AacM4aWriter() = default;

// Once State exists, each early return destroys it, which frees what was set up so far and closes
// the file.
std::unique_ptr<AacM4aWriter> AacM4aWriter::create(std::unique_ptr<QFile> file, PcmFormat input, Settings settings)
{
    quietLibavLogs();
    if (!file || !file->isOpen() || input.sampleRate <= 0 || input.channels <= 0 || !avAvailable())
        return nullptr;
    auto s = std::make_unique<State>();
    s->file = std::move(file);
    s->input = input;
    s->frameBytes = input.channels * pcmBytesPerSample(input.sample);

    const AVCodec *codec = avApi().avcodec_find_encoder_by_name("aac");
    if (!codec || !(s->encoder = avApi().avcodec_alloc_context3(codec)))
        return nullptr;
    s->encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    s->encoder->sample_rate = settings.sampleRate;
    avApi().av_channel_layout_default(&s->encoder->ch_layout, 1);
    // At 16 kHz mono the encoder caps the rate at what a frame can carry.
    s->encoder->bit_rate = settings.bitRate;
    s->encoder->profile = FF_PROFILE_AAC_LOW;
    s->encoder->time_base = AVRational{1, settings.sampleRate};

    if (avApi().avformat_alloc_output_context2(&s->muxer, nullptr, "mp4", nullptr) < 0 || !s->muxer)
        return nullptr;
    // Must be set before avcodec_open2: MP4 keeps the codec configuration in its header rather
    // than in the packets.
    if (s->muxer->oformat->flags & AVFMT_GLOBALHEADER)
        s->encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // frame_size is known once the encoder is open; at zero encodeWholeFrames() would never end.
    if (avApi().avcodec_open2(s->encoder, codec, nullptr) < 0 || s->encoder->frame_size <= 0)
        return nullptr;
    if (!(s->stream = avApi().avformat_new_stream(s->muxer, nullptr)))
        return nullptr;
    if (avApi().avcodec_parameters_from_context(s->stream->codecpar, s->encoder) < 0)
        return nullptr;
    s->stream->time_base = s->encoder->time_base;

    constexpr int kIoBuffer = 32768;
    auto *buffer = static_cast<unsigned char *>(avApi().av_malloc(kIoBuffer));
    if (!buffer)
        return nullptr;
    // The callbacks get this raw pointer; it stays valid when the unique_ptr moves into the
    // writer, since State itself stays put.
    s->io = avApi().avio_alloc_context(buffer, kIoBuffer, 1, s.get(), nullptr, &writeToFile, &seekInFile);
    if (!s->io) {
        avApi().av_free(buffer);
        return nullptr;
    }
    s->muxer->pb = s->io;
    s->muxer->flags |= AVFMT_FLAG_CUSTOM_IO;

    AVChannelLayout inLayout;
    avApi().av_channel_layout_default(&inLayout, input.channels);
    const int setUp = avApi().swr_alloc_set_opts2(&s->resampler, &s->encoder->ch_layout, AV_SAMPLE_FMT_FLTP,
                                          settings.sampleRate, &inLayout, avSampleOf(input.sample), input.sampleRate,
                                          0, nullptr);
    avApi().av_channel_layout_uninit(&inLayout);
    if (setUp < 0 || avApi().swr_init(s->resampler) < 0)
        return nullptr;
    s->fifo = avApi().av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 1, s->encoder->frame_size * 2);
    s->frame = avApi().av_frame_alloc();
    s->packet = avApi().av_packet_alloc();
    if (!s->fifo || !s->frame || !s->packet)
        return nullptr;
    if (avApi().avformat_write_header(s->muxer, nullptr) < 0)
        return nullptr;
    s->headerWritten = true;
    return std::unique_ptr<AacM4aWriter>(new AacM4aWriter(std::move(s)));
}

bool AacM4aWriter::write(const QByteArray &pcm)
{
    State &s = *state_;
    if (s.failed || s.finished)
        return false;
    s.lastDbfs = pcmBlockDbfs(pcm, s.input.sample);
    QByteArray whole = s.carry.isEmpty() ? pcm : s.carry + pcm;
    // With 4-byte sample frames, 3 carried bytes plus a block of 10 make 13: three frames are
    // converted and 1 byte is carried on. Frames past the INT_MAX / 8 cap are carried too.
    const int frames = static_cast<int>(std::min<qsizetype>(whole.size() / s.frameBytes, INT_MAX / 8));
    s.carry = whole.mid(qsizetype(frames) * s.frameBytes);
    if (frames > 0
        && (!convertIntoFifo(s, reinterpret_cast<const uint8_t *>(whole.constData()), frames) || !encodeWholeFrames(s)))
        s.failed = true;
    return !s.failed;
}

bool AacM4aWriter::finish()
{
    State &s = *state_;
    if (s.finished)
        return !s.failed;
    s.finished = true;
    if (!s.failed) {
        // Order matters: the resampler's tail, whole frames, the short rest, a null frame that
        // starts the encoder's draining, its last packets, then the trailer.
        const bool ok = convertIntoFifo(s, nullptr, 0) && encodeWholeFrames(s)
                        && (avApi().av_audio_fifo_size(s.fifo) == 0 || encodeFromFifo(s, avApi().av_audio_fifo_size(s.fifo)))
                        && avApi().avcodec_send_frame(s.encoder, nullptr) >= 0 && drainPackets(s)
                        && avApi().av_write_trailer(s.muxer) >= 0;
        // Pushes buffered bytes to the file before io->error and the file are checked, so a late
        // write error still counts.
        avApi().avio_flush(s.io);
        s.failed = !ok || s.io->error < 0 || !s.file->flush();
    }
    s.file->close();
    return !s.failed;
}

double AacM4aWriter::lastBlockDbfs() const { return state_->lastDbfs; }

} // namespace orvane::media

/*
 * Exercises the probe that reads length and picture size from audio or video, given as bytes or as
 * a path. Bytes go through a private temp file that must vanish however the probe ends: success,
 * bad data, timeout or a caller that dropped the task. Path probes run on files made in a per-test
 * folder, among them WAV tones and a small MP4. Tests of the time limit put a manual clock into
 * the probe settings, so fifteen seconds pass without waiting.
 */
#include "av_test_files.h"
#include "core/transport/errors.h"
#include "manual_time.h"
#include "media/av/av_probe.h"
#include "media/av/av_probe_detail.h"
#include "run_task.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace orvane::media {
namespace {

using namespace std::chrono_literals;
using orvane::test::ManualTime;
using orvane::test::runTask;
using orvane::test::Started;
using avtest::privateTempFiles;
using avtest::toneWav;
using avtest::writeFile;

TEST(DurationSecondsOf, RoundsToTheNearestSecondAndNeverToZeroForAWholeMillisecond)
{
    // Halves round up, so 1500 ms gives 2. Plain rounding would turn 1 ms into 0, but from one
    // whole millisecond the result is at least 1; 999 us stays 0, and so does a negative length.
    const struct
    {
        std::chrono::microseconds duration;
        int seconds;
    } cases[] = {
        {1499ms, 1}, {1500ms, 2}, {999us, 0}, {1ms, 1}, {0us, 0}, {-5s, 0}, {2400ms, 2}, {59500ms, 60}, {2500999us, 3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(durationSecondsOf(c.duration), c.seconds) << c.duration.count() << " us";
}

// A video of `frames` frames at 10 per second, encoded with libavcodec's MPEG-4 encoder into MP4.
bool writeTinyVideo(const QString &path, int width, int height, int frames)
{
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVFormatContext *out = nullptr;
    if (!codec || avformat_alloc_output_context2(&out, nullptr, "mp4", path.toUtf8().constData()) < 0)
        return false;
    AVCodecContext *enc = avcodec_alloc_context3(codec);
    enc->width = width;
    enc->height = height;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->time_base = AVRational{1, 10};
    // MP4 keeps the codec setup in the file header and not in the packets. The flag has to be set
    // before the encoder is opened.
    enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVStream *stream = avformat_new_stream(out, nullptr);
    // The encoder's setup data is ready once it is open, so the stream parameters are copied after
    // that and before the header is written.
    bool ok = avcodec_open2(enc, codec, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, enc) >= 0
              && avio_open(&out->pb, path.toUtf8().constData(), AVIO_FLAG_WRITE) >= 0;
    stream->time_base = enc->time_base;
    ok = ok && avformat_write_header(out, nullptr) >= 0;
    AVFrame *frame = av_frame_alloc();
    AVPacket *packet = av_packet_alloc();
    auto drain = [&] {
        while (avcodec_receive_packet(enc, packet) == 0) {
            // Writing the header may replace the stream's time base, so stamps counted in tenths
            // of a second are converted to what the muxer chose.
            av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
            packet->stream_index = 0;
            av_interleaved_write_frame(out, packet);
        }
    };
    for (int i = 0; ok && i < frames; ++i) {
        // The encoder may still hold the last buffer, so the frame lets go of it and gets a new
        // one. Unref also clears size and format, which the allocation needs.
        av_frame_unref(frame);
        frame->width = width;
        frame->height = height;
        frame->format = AV_PIX_FMT_YUV420P;
        ok = av_frame_get_buffer(frame, 0) >= 0;
        // Plane 0 is brightness at full height, planes 1 and 2 are colour at half, 24 rows for a
        // height of 48. A line can be longer than the width, so whole lines are filled. memset
        // keeps the low byte: frame 20 gives 260, stored as 4.
        for (int plane = 0; ok && plane < 3; ++plane)
            memset(frame->data[plane], 60 + i * 10, size_t(frame->linesize[plane]) * (plane ? height / 2 : height));
        frame->pts = i;
        ok = ok && avcodec_send_frame(enc, frame) >= 0;
        drain();
    }
    // A null frame tells the encoder that no more will come. The drain after it collects packets
    // held back until now, which must be written before the trailer.
    avcodec_send_frame(enc, nullptr);
    drain();
    ok = ok && av_write_trailer(out) >= 0;
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&enc);
    // Freeing the format context does not close the file, and the handle is stored inside it, so
    // closing comes first.
    avio_closep(&out->pb);
    avformat_free_context(out);
    return ok;
}

// The folder is new for each test and is deleted with its contents when the fixture goes.
class AvProbeTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString file(const QString &name) const { return dir.filePath(name); }
};

TEST_F(AvProbeTest, BytesGoThroughAPrivateTempFileNamedByTheExtensionAndGoneAfterSuccessOrFailure)
{
    // The bytes are a WAV or junk whatever the name says, so success hangs on the content while
    // the name decides the suffix. No extension, or one with a space, gives .mp4; A.MOV is
    // lower-cased to .mov.
    const struct
    {
        QByteArray bytes;
        QString name;
        QString suffix;
        bool opens;
        int seconds;
    } cases[] = {
        {toneWav(2.4), QStringLiteral("clip"), QStringLiteral(".mp4"), true, 2},
        {toneWav(1.5), QStringLiteral("A.MOV"), QStringLiteral(".mov"), true, 2},
        {QByteArray(4096, 'x'), QStringLiteral("clip"), QStringLiteral(".mp4"), false, 0},
        {QByteArray(4096, 'x'), QStringLiteral("A.MOV"), QStringLiteral(".mov"), false, 0},
        {toneWav(1.0), QStringLiteral("Voice.M4A"), QStringLiteral(".m4a"), true, 1},
        {toneWav(1.0), QStringLiteral("odd.m p4"), QStringLiteral(".mp4"), true, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QString made;
        bool existed = false;
        detail::AvProbeSettings settings;
        settings.tempFileMade = [&](const QString &path) {
            made = path;
            // Equal size shows that the file was already fully written when the hook ran.
            existed = QFileInfo(path).size() == c.bytes.size();
        };
        bool failed = false;
        AvProbeResult result;
        try {
            result = runTask(detail::probeAvBytesWith(c.bytes, c.name, settings));
        } catch (const AvProbeError &) {
            failed = true;
        }
        EXPECT_EQ(failed, !c.opens);
        const QFileInfo info(made);
        EXPECT_EQ(info.absolutePath(), QFileInfo(privateTempDir()).absoluteFilePath());
        EXPECT_TRUE(info.fileName().startsWith(QLatin1String("orvane_av_"))) << made.toStdString();
        EXPECT_TRUE(info.fileName().endsWith(c.suffix)) << made.toStdString();
        EXPECT_TRUE(existed);
        EXPECT_FALSE(QFile::exists(made));
        if (c.opens)
            EXPECT_EQ(result, (AvProbeResult{c.seconds, 0, 0}));
    }
    EXPECT_TRUE(privateTempFiles(QStringLiteral("orvane_av_")).isEmpty());
}

TEST_F(AvProbeTest, AVideoGivesItsFirstVideoStreamsSizeAndAnAudioClipNone)
{
    // 30 frames at 10 per second make the 3 seconds expected below.
    ASSERT_TRUE(writeTinyVideo(file(QStringLiteral("v.mp4")), 64, 48, 30));
    EXPECT_EQ(runTask(probeVideoAtPath(QStringLiteral("v.mp4"), file(QStringLiteral("v.mp4")))),
              (AvProbeResult{3, 64, 48}));

    ASSERT_TRUE(writeFile(file(QStringLiteral("a.wav")), toneWav(2.4)));
    EXPECT_EQ(runTask(probeVideoAtPath(QStringLiteral("a.wav"), file(QStringLiteral("a.wav")))), (AvProbeResult{2, 0, 0}));
}

TEST_F(AvProbeTest, APathProbeNeedsANameAndANonEmptyFile)
{
    ASSERT_TRUE(writeFile(file(QStringLiteral("a.wav")), toneWav(1.0)));
    ASSERT_TRUE(writeFile(file(QStringLiteral("empty.wav")), {}));
    ASSERT_EQ(mkfifo(file(QStringLiteral("pipe.wav")).toLocal8Bit().constData(), 0600), 0);
    // The first row has a good file and fails on its blank name; the others have a good name and
    // fail on the path.
    const struct
    {
        QString name;
        QString path;
    } cases[] = {
        {QStringLiteral("  "), file(QStringLiteral("a.wav"))},
        {QStringLiteral("a.wav"), file(QStringLiteral("missing.wav"))},
        {QStringLiteral("a.wav"), file(QStringLiteral("empty.wav"))},
        {QStringLiteral("a.wav"), file(QStringLiteral("pipe.wav"))}, // would block the open
        {QStringLiteral("a.wav"), QString()},
    };
    for (const auto &c : cases) {
        try {
            runTask(probeVideoAtPath(c.name, c.path));
            ADD_FAILURE() << c.path.toStdString();
        } catch (const StateError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("无法读取时长"));
        }
    }
}

TEST_F(AvProbeTest, APlaylistOrSequenceNamingASiblingFailsWithoutOpeningIt)
{
    ASSERT_TRUE(writeFile(file(QStringLiteral("sibling.wav")), toneWav(2.4)));
    ASSERT_TRUE(writeFile(file(QStringLiteral("list.m3u8")),
                          "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:3\n#EXT-X-MEDIA-SEQUENCE:0\n"
                          "#EXTINF:2.4,\nsibling.wav\n#EXT-X-ENDLIST\n"));
    ASSERT_TRUE(writeFile(file(QStringLiteral("list.ffconcat")), "ffconcat version 1.0\nfile sibling.wav\nfile "
                                                                  "sibling.wav\n"));
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(file(QStringLiteral("shot001.png"))));
    ASSERT_TRUE(picture.save(file(QStringLiteral("shot002.png"))));

    // Non-blocking, so the read below returns at once when nothing was recorded. The watch starts
    // after sibling.wav is written, since writing it counts as an open too.
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, file(QStringLiteral("sibling.wav")).toLocal8Bit().constData(),
                                IN_OPEN | IN_ACCESS),
              0);
    for (const QString &name : {QStringLiteral("list.m3u8"), QStringLiteral("list.ffconcat"), QStringLiteral("shot%03d.png")}) {
        // The sequence pattern is passed as the name, while the path is a real picture: a path to
        // a missing file is refused anyway and would prove nothing here.
        const QString path = name.contains(QLatin1Char('%')) ? file(QStringLiteral("shot001.png")) : file(name);
        EXPECT_THROW(runTask(probeVideoAtPath(name, path)), AvProbeError) << name.toStdString();
    }
    char events[4096];
    // Has to come before the last probe, which opens the sibling itself.
    EXPECT_LE(read(watch, events, sizeof events), 0) << "the sibling was opened";
    close(watch);
    // The sibling itself is good media: the lists failed for what they are.
    EXPECT_EQ(runTask(probeVideoAtPath(QStringLiteral("sibling.wav"), file(QStringLiteral("sibling.wav")))).durationSeconds,
              2);
}

TEST_F(AvProbeTest, AnInputThatNeverAnswersIsEndedAtFifteenSecondsAndItsFileRemoved)
{
    ManualTime time;
    detail::AvProbeSettings settings;
    settings.timers = &time;
    settings.waitAtEnd = true; // the file ends inside its header and the probe waits for more
    QString made;
    settings.tempFileMade = [&made](const QString &path) { made = path; };
    Started probe(detail::probeAvBytesWith(toneWav(2.4).left(100), QStringLiteral("clip"), settings));
    // One millisecond short of the limit the probe must still be running; the next one ends it
    // with TimeoutException.
    time.advance(14999ms);
    EXPECT_FALSE(probe.done());
    time.advance(1ms);
    ASSERT_TRUE(probe.waitDone());
    EXPECT_THROW(std::rethrow_exception(probe.error()), TimeoutException);
    EXPECT_FALSE(made.isEmpty());
    EXPECT_FALSE(QFile::exists(made));
    EXPECT_EQ(time.activeTimers(), 0);
}

TEST_F(AvProbeTest, AProbeWhoseCallerWentAwayStillEndsAndRemovesItsFile)
{
    ManualTime time;
    std::atomic<int> made{0};
    detail::AvProbeSettings settings;
    settings.timers = &time;
    settings.tempFileMade = [&made](const QString &) { ++made; };
    // Dropped at once: one that finishes, one stuck until the limit.
    (void)detail::probeAvBytesWith(toneWav(2.4), QStringLiteral("clip"), settings);
    settings.waitAtEnd = true;
    (void)detail::probeAvBytesWith(toneWav(2.4).left(100), QStringLiteral("clip"), settings);
    // Without this wait the empty-folder condition below could hold before either file had been
    // created.
    ASSERT_TRUE(orvane::test::spinUntil([&] { return made == 2; }));
    time.advance(15s);
    // Both tasks were dropped, so there is nothing to await and the outcome has to be polled.
    EXPECT_TRUE(orvane::test::spinUntil([] { return privateTempFiles(QStringLiteral("orvane_av_")).isEmpty(); }));
    EXPECT_TRUE(orvane::test::spinUntil([&] { return time.activeTimers() == 0; }));
}

} // namespace
} // namespace orvane::media

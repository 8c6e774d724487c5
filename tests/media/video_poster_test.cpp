// The poster picture of a video file: the first frame that decodes, scaled into its box,
// and nothing (never a crash) for files that hold no picture or try to open another file.
#include "media/av/av_api.h"
#include "media/media_workers.h"
#include "media/video/video_poster.h"
#include "media/video/video_poster_child.h"
#include "media/video/video_transcoder.h"
#include "run_task.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Makes a file with the ffmpeg program from its own test sources; false when it could not.
bool posterMakeWithFfmpeg(const QStringList &arguments, const QString &output)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return false;
    QProcess process;
    process.start(ffmpeg, QStringList{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                                      QStringLiteral("-y")} +
                              arguments + QStringList{output});
    return process.waitForFinished(60000) && process.exitCode() == 0 && QFileInfo(output).size() > 0;
}

bool posterWrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray posterRead(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class VideoPosterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        clip = dir.filePath(QStringLiteral("clip.mp4"));
        // 2 s of 320×240 at 10 frames a second, the index at the end as cameras write it.
        if (!posterMakeWithFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("testsrc=size=320x240:rate=10"), QStringLiteral("-t"),
                                   QStringLiteral("2"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                                   QStringLiteral("-c:v"), QStringLiteral("libx264")},
                                  clip))
            GTEST_SKIP() << "the ffmpeg program is missing or cannot encode";
    }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    QString clip;
};

TEST_F(VideoPosterTest, TheFirstFrameFitsItsBoxAndIsNeverEnlarged)
{
    struct Case
    {
        QSize box;
        QSize expected;
    };
    const Case cases[] = {
        {{160, 160}, {160, 120}},
        {{1000, 1000}, {320, 240}},
        {{100, 300}, {100, 75}},
    };
    for (const Case &c : cases) {
        const QImage poster = media::videoPosterFrame(clip, c.box);
        EXPECT_EQ(poster.size(), c.expected) << c.box.width() << "x" << c.box.height();
    }
    // The test source's colour bars: a picture, not a flat fill.
    const QImage poster = media::videoPosterFrame(clip, {320, 240});
    QSet<QRgb> colours;
    for (int x = 0; x < poster.width(); x += 8)
        colours.insert(poster.pixel(x, 60) & 0xf0f0f0);
    EXPECT_GE(colours.size(), 4);
}

// Peer videos get their posters from a child ffmpeg: the first frame, fitted to the box and
// never enlarged, read back through the bounded decoder.
TEST_F(VideoPosterTest, AChildMakesThePosterFittingItsBox)
{
    media::VideoPosterChildren children;
    const QString absolute = QFileInfo(clip).absoluteFilePath();
    EXPECT_EQ(runTask(children.poster(absolute, QSize(160, 160)), std::chrono::seconds(30)).size(), QSize(160, 120));
    EXPECT_EQ(runTask(children.poster(absolute, QSize(1000, 1000)), std::chrono::seconds(30)).size(), QSize(320, 240));
    EXPECT_TRUE(runTask(children.poster(path("missing.mp4"), QSize(100, 100))).isNull());
    EXPECT_EQ(children.running(), 0);
}

TEST(VideoPosterArguments, OnlyTheFileThroughTheTranscodersListsAndThreeCodecs)
{
    const std::optional<QStringList> args = media::videoPosterArguments(QStringLiteral("/in/-x.mp4"), QSize(800, 600));
    ASSERT_TRUE(args);
    const auto after = [&args](const char *flag) {
        const qsizetype at = args->indexOf(QString::fromLatin1(flag));
        return at >= 0 && at + 1 < args->size() ? args->at(at + 1) : QStringLiteral("<absent>");
    };
    EXPECT_EQ(args->first(), QStringLiteral("-nostdin"));
    EXPECT_EQ(after("-protocol_whitelist"), QStringLiteral("file"));
    EXPECT_EQ(after("-format_whitelist"), QString::fromLatin1(media::kFfmpegVideoDemuxers));
    EXPECT_EQ(after("-codec_whitelist"), QStringLiteral("h264,hevc,mpeg4"));
    EXPECT_LT(args->indexOf(QStringLiteral("-codec_whitelist")), args->indexOf(QStringLiteral("-i")))
        << "an input option: it holds the decoders";
    EXPECT_EQ(after("-i"), QStringLiteral("file:/in/-x.mp4"));
    EXPECT_EQ(after("-frames:v"), QStringLiteral("1"));
    EXPECT_EQ(args->last(), QStringLiteral("pipe:1"));
    EXPECT_FALSE(media::videoPosterArguments(QStringLiteral("x.mp4"), QSize(10, 10)));
    EXPECT_FALSE(media::videoPosterArguments(QStringLiteral("/x.mp4"), QSize(0, 10)));
}

TEST_F(VideoPosterTest, RunsInAWorkerOffTheUiThread)
{
    media::WorkerWatch watch;
    const QImage poster = runTask(media::videoPosterFrameOffMain(clip, QSize(64, 64)));
    EXPECT_EQ(poster.size(), QSize(64, 48));
    EXPECT_EQ(watch.labels(), QStringList{QStringLiteral("videoPosterFrame")});
}

TEST_F(VideoPosterTest, FilesWithoutAPictureOrThatNameOtherFilesGiveNone)
{
    const QByteArray bytes = posterRead(clip);
    ASSERT_GT(bytes.size(), 4096);
    const QString sound = path("sound.mp4");
    const bool haveSound = posterMakeWithFfmpeg(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=1"),
         QStringLiteral("-c:a"), QStringLiteral("aac")},
        sound);
    ASSERT_TRUE(haveSound);
    const QString absoluteClip = QFileInfo(clip).absoluteFilePath();
    struct Case
    {
        const char *name;
        QByteArray bytes; // empty: the file is already there
    };
    const Case cases[] = {
        // The sample data is there but the index at the end is cut off.
        {"truncated.mp4", bytes.left(bytes.size() / 2)},
        {"header-only.mp4", bytes.left(64)},
        {"text.mp4", QByteArrayLiteral("not a video at all, only words\n")},
        {"sound.mp4", {}},
        // A playlist and a concat list would read the clip they name: neither is opened.
        {"playlist.mp4", QByteArrayLiteral("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n") +
                             QFile::encodeName(absoluteClip) + QByteArrayLiteral("\n#EXT-X-ENDLIST\n")},
        {"concat.mp4", QByteArrayLiteral("ffconcat version 1.0\nfile '") + QFile::encodeName(absoluteClip) +
                           QByteArrayLiteral("'\n")},
        {"missing.mp4", {}},
    };
    for (const Case &c : cases) {
        const QString file = path(c.name);
        if (!c.bytes.isEmpty())
            ASSERT_TRUE(posterWrite(file, c.bytes)) << c.name;
        EXPECT_TRUE(media::videoPosterFrame(file, QSize(200, 200)).isNull()) << c.name;
    }
    EXPECT_TRUE(media::videoPosterFrame(QString(), QSize(200, 200)).isNull());
    EXPECT_TRUE(media::videoPosterFrame(clip, QSize(0, 200)).isNull());
}

TEST_F(VideoPosterTest, CutsAtAnyPlaceOfAFastStartFileNeverCrash)
{
    // The index first: every cut leaves a file that opens and then runs out of samples.
    const QString fast = path("fast.mp4");
    ASSERT_TRUE(posterMakeWithFfmpeg({QStringLiteral("-i"), clip, QStringLiteral("-c"), QStringLiteral("copy"),
                                      QStringLiteral("-movflags"), QStringLiteral("+faststart")},
                                     fast));
    const QByteArray bytes = posterRead(fast);
    EXPECT_FALSE(media::videoPosterFrame(fast, QSize(100, 100)).isNull());
    for (const double share : {0.05, 0.2, 0.5, 0.9}) {
        const QString cut = path("cut.mp4");
        ASSERT_TRUE(posterWrite(cut, bytes.left(qsizetype(bytes.size() * share))));
        const QImage poster = media::videoPosterFrame(cut, QSize(100, 100));
        // Whatever it shows, it fits the box.
        EXPECT_LE(poster.width(), 100) << share;
        EXPECT_LE(poster.height(), 100) << share;
    }
}

// A kilobyte MP4 whose boxes claim gigabytes made the demuxer ask for a 2 GiB buffer: no single
// buffer FFmpeg takes in this process may pass the ceiling, so such a file fails as unreadable.
TEST(AvLimits, NoSingleFfmpegBufferPassesTheCeiling)
{
    if (!media::avAvailable())
        GTEST_SKIP() << "FFmpeg's libraries are missing";
    void *within = media::avApi().av_malloc(1024 * 1024);
    EXPECT_NE(within, nullptr);
    media::avApi().av_free(within);
    void *past = media::avApi().av_malloc(media::kAvMaxAllocation + 1);
    EXPECT_EQ(past, nullptr);
    media::avApi().av_free(past);
}

} // namespace
} // namespace orvane::test

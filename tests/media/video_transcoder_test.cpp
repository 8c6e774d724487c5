/*
 * Drives the desktop transcoding path from its argument list to finished files. The first tests
 * check the ffmpeg arguments and the request as plain data; the later ones send requests through a
 * DesktopVideoChannel, which runs a child program and writes its output to the private temp
 * folder. Tests that need real video make their own clips with ffmpeg and are skipped when it is
 * not installed. The failure and cancel tests list the output folder before and after the job,
 * because a job that fails must leave no file there.
 */
#include "core/base/private_temp.h"
#include "media/av/av_probe.h"
#include "media/video/video_prepare.h"
#include "media/video/video_transcode.h"
#include "media/video/video_transcoder.h"
#include "run_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::media;
using orvane::test::runTask;

namespace {

// Returns the element after the first occurrence of the flag. A missing flag, or one that ends the
// list, gives the marker text, which lets a table row state that an option must not be there.
QString valueAfter(const QStringList &args, const QString &flag)
{
    const qsizetype i = args.indexOf(flag);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : QStringLiteral("<absent>");
}

QString ffmpegPath()
{
    // Empty when ffmpeg is not on the search path, which the tests with real clips use as their
    // reason to skip.
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

// A small clip made from ffmpeg's own test source; empty when it cannot be made.
QString makeClip(const QString &dir, const QString &name, int seconds)
{
    const QString path = dir + QLatin1Char('/') + name;
    QProcess p;
    // The lavfi inputs generate picture and tone inside ffmpeg, so no sample file is needed.
    // -nostdin and -y keep the child from waiting for an answer, and the file: prefix stops ffmpeg
    // from reading the path as another protocol.
    p.start(ffmpegPath(), {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                           QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("testsrc=size=320x240:rate=15:duration=%1").arg(seconds),
                           QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("sine=duration=%1").arg(seconds), QStringLiteral("-shortest"),
                           QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-f"),
                           QStringLiteral("mp4"), QStringLiteral("-y"), QStringLiteral("file:") + path});
    // A program that did not start, ran over 60 seconds or exited with an error gives an empty
    // path, which the callers assert on.
    return p.waitForFinished(60000) && p.exitCode() == 0 ? path : QString();
}

QVariantMap requestFor(const QString &path, int duration, int edge)
{
    // The request is an ordered list of pairs, while the channel takes a map sorted by key. The
    // order is lost here, so it is tested on the list itself further down.
    QVariantMap map;
    for (const auto &[key, value] : videoTranscodeRequest(path, true, {}, duration, edge, true, true))
        map.insert(key, value);
    return map;
}

QStringList ourOutputs()
{
    // Callers compare this list with an earlier one rather than with an empty one, so outputs that
    // were there before the test do not matter.
    return QDir(privateTempDir()).entryList({QStringLiteral("orvane_vout_*")}, QDir::Files);
}

} // namespace

TEST(FfmpegArguments, TableOfJobs)
{
    struct Case
    {
        int edge, level;
        bool setBitrate, setCbr;
        QString level_, minrate, bv, bufsize;
    };
    const QString rate = QStringLiteral("3500000");
    // With set_cbr the target, minimum and peak rates and the buffer are all 3,500,000, even when
    // set_bitrate is off, as in the last row. Without it there is no minimum and the buffer
    // doubles to 7,000,000; the target rate then appears only with set_bitrate. The peak rate is
    // there in each row.
    const Case cases[] = {
        {1920, 41, true, true, QStringLiteral("4.1"), rate, rate, rate},
        {1280, 31, true, false, QStringLiteral("3.1"), QStringLiteral("<absent>"), rate, QStringLiteral("7000000")},
        // A plain attempt keeps the encoder's own quality, under the peak rate the budget allows.
        {1280, 31, false, false, QStringLiteral("3.1"), QStringLiteral("<absent>"), QStringLiteral("<absent>"),
         QStringLiteral("7000000")},
        {0, 41, false, true, QStringLiteral("4.1"), rate, rate, rate},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edge * 100 + c.level);
        const auto args = ffmpegTranscodeArguments(
            {QStringLiteral("/in/-x.mp4"), QStringLiteral("/priv/out.mp4"), c.edge, c.level, c.setBitrate, c.setCbr,
             3500000, 4575000});
        ASSERT_TRUE(args);
        EXPECT_EQ(args->first(), QStringLiteral("-nostdin"));
        EXPECT_EQ(valueAfter(*args, QStringLiteral("-protocol_whitelist")), QStringLiteral("file"));
        EXPECT_EQ(valueAfter(*args, QStringLiteral("-format_whitelist")), QString::fromLatin1(kFfmpegVideoDemuxers));
        EXPECT_EQ(valueAfter(*args, QStringLiteral("-i")), QStringLiteral("file:/in/-x.mp4"));
        // The file name starts with a dash. It may appear only inside the file: path, never as an
        // element of its own that ffmpeg would take for an option.
        EXPECT_FALSE(args->contains(QStringLiteral("-x.mp4")));
        EXPECT_EQ(valueAfter(*args, QStringLiteral("-map_metadata")), QStringLiteral("-1"));
        EXPECT_EQ(valueAfter(*args, QStringLiteral("-c:v")), QStringLiteral("libx264"));
        EXPECT_EQ(valueAfter(*args, QStringLiteral("-level:v")), c.level_);
        // An edge of 0 means no explicit limit was given and scales to 1920, as in the last row.
        EXPECT_TRUE(valueAfter(*args, QStringLiteral("-vf")).contains(QString::number(c.edge > 0 ? c.edge : 1920)));
        EXPECT_EQ(valueAfter(*args, QStringLiteral("-b:v")), c.bv);
        EXPECT_EQ(valueAfter(*args, QStringLiteral("-minrate")), c.minrate);
        EXPECT_EQ(valueAfter(*args, QStringLiteral("-maxrate")), rate);
        EXPECT_EQ(valueAfter(*args, QStringLiteral("-bufsize")), c.bufsize);
        EXPECT_EQ(valueAfter(*args, QStringLiteral("-c:a")), QStringLiteral("aac"));
        EXPECT_EQ(valueAfter(*args, QStringLiteral("-movflags")), QStringLiteral("+faststart"));
        // Caps the output in bytes, so ffmpeg stops writing at the budget even if the rate control
        // overshoots.
        EXPECT_EQ(valueAfter(*args, QStringLiteral("-fs")), QStringLiteral("4575000"));
        // ffmpeg applies options to the next file named after them, so the output has to come
        // last.
        EXPECT_EQ(args->last(), QStringLiteral("file:/priv/out.mp4"));
    }
    // A relative path gives no arguments at all, whether it is the input or the output.
    EXPECT_FALSE(ffmpegTranscodeArguments({QStringLiteral("-x.mp4"), QStringLiteral("/priv/o.mp4")}));
    EXPECT_FALSE(ffmpegTranscodeArguments({QStringLiteral("/in/a.mp4"), QStringLiteral("o.mp4")}));
}

TEST(VideoTranscodeRequest, KeysInOrderAndLevels)
{
    const auto request = videoTranscodeRequest(QStringLiteral("/v.mp4"), false, {}, 300, 1280, false, true);
    QStringList keys;
    for (const auto &entry : request)
        keys << entry.first;
    // The checks below read entries by position, so a key that is added or moved changes what
    // those indexes mean.
    EXPECT_EQ(keys, (QStringList{"path", "bitrate", "max_bytes", "long_edge", "apply_encoder_settings",
                                 "set_bitrate", "set_cbr", "h264_level", "attempt", "dur"}));
    // The two budgets for 300 s belong together: 95,128,950 bytes over 300 s is 2,536,772 bit/s,
    // which is 160,000 more than the bitrate entry.
    EXPECT_EQ(request[1].second.toLongLong(), 2376772);
    EXPECT_EQ(request[2].second.toLongLong(), 95128950);
    EXPECT_EQ(request[7].second.toInt(), 31);
    EXPECT_EQ(request[8].second.toString(), QStringLiteral("plain"));
    // The step between the levels lies right above 1280: that edge asks for level 31, while 1281
    // asks for 41.
    EXPECT_EQ(videoTranscodeRequest({}, true, {}, 0, 1281, 0, 0)[7].second.toInt(), 41);
    const auto zero = videoTranscodeRequest({}, true, {}, 0, 0, 0, 0);
    // An edge of 0 becomes 1920 before the level is chosen, so it gets 41 and not the level of a
    // small picture.
    EXPECT_EQ(zero[3].second.toInt(), 1920);
    EXPECT_EQ(zero[7].second.toInt(), 41);
    EXPECT_EQ(zero[8].second.toString(), QStringLiteral("with_settings"));
}

TEST(VideoTranscoder, PlaylistAndConcatInputsRefused)
{
    // Either sign is enough: the first input is refused for its name although its content says
    // nothing, the next two for their first bytes although they are called .mp4.
    EXPECT_TRUE(isPlaylistOrConcatInput(QStringLiteral("/a/list.m3u8"), "x"));
    EXPECT_TRUE(isPlaylistOrConcatInput(QStringLiteral("/a/v.mp4"), "ffconcat version 1.0\nfile '/etc/passwd'\n"));
    EXPECT_TRUE(isPlaylistOrConcatInput(QStringLiteral("/a/v.mp4"), "#EXTM3U\n"));
    // The length is given because the data starts with zero bytes, where a C string would end. The
    // literal is split after \x20, since the f of ftyp is a hex digit and would be read as part of
    // the escape.
    EXPECT_FALSE(isPlaylistOrConcatInput(QStringLiteral("/a/v.mp4"), QByteArrayView("\0\0\0\x20" "ftypisom", 12)));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fake.mp4"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ffconcat version 1.0\nfile '" + dir.filePath(QStringLiteral("target.mp4")).toUtf8() + "'\n");
    file.close();
    // No program exists at this path, so ffmpeg cannot run in this test whatever is installed.
    DesktopVideoChannel channel(QStringLiteral("/nonexistent/ffmpeg"));
    const QStringList before = ourOutputs();
    try {
        runTask(channel.invoke(QStringLiteral("transcode"), requestFor(path, 4, 1920)));
        FAIL() << "a concat list was transcoded";
    } catch (const HostChannelException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("transcode"));
    }
    EXPECT_EQ(ourOutputs(), before);
    // Through the client call it is the generic failure the pipeline retries on.
    EXPECT_THROW(runTask(transcodeVideoForSend(channel, path, true, {}, 4, 1920, false, false)), StateError);
}

TEST(VideoTranscoder, NonZeroExitAnswersTranscode)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("clip.mp4"));
    QFile file(input);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(64, 'x'));
    file.close();
    // The false command ignores its arguments and exits with a non-zero status, which gives a
    // failing child without needing ffmpeg.
    DesktopVideoChannel channel(QStringLiteral("false"));
    const QStringList before = ourOutputs();
    try {
        runTask(channel.invoke(QStringLiteral("transcode"), requestFor(input, 4, 1920)));
        FAIL() << "a failing child answered";
    } catch (const HostChannelException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("transcode"));
    }
    EXPECT_EQ(ourOutputs(), before);
}

TEST(VideoTranscoder, RealTranscodeIntoPrivateFolder)
{
    if (ffmpegPath().isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir dir;
    const QString clip = makeClip(dir.path(), QStringLiteral("-x.mp4"), 2);
    ASSERT_FALSE(clip.isEmpty());
    DesktopVideoChannel channel;
    const TranscodedVideo video =
        runTask(transcodeVideoForSend(channel, clip, true, {}, 2, 160, true, true), std::chrono::seconds(60));
    EXPECT_EQ(QFileInfo(video.outputPath).absolutePath(), QFileInfo(privateTempDir()).absoluteFilePath());
    EXPECT_EQ(video.ext, QStringLiteral("mp4"));
    // The 320x240 clip is scaled to a long edge of 160, a factor of one half, so the height
    // becomes 120 and the aspect ratio is kept.
    EXPECT_EQ(video.width, 160);
    EXPECT_EQ(video.height, 120);
    EXPECT_EQ(video.durationSeconds, 2);
    const AvProbeResult probe = runTask(probeVideoAtPath(QStringLiteral("o.mp4"), video.outputPath));
    EXPECT_EQ(probe.width, 160);
    // The clip went in as MPEG-4 Part 2, so an H.264 profile in the output can only come from the
    // encoding done here.
    EXPECT_NE(h264LabelOfFile(video.outputPath).profile, QStringLiteral("-"));
    // A finished output belongs to the caller, so the test removes it.
    QFile::remove(video.outputPath);
}

TEST(VideoTranscoder, CancelKillsChildAndLeavesNoOutput)
{
    if (ffmpegPath().isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir dir;
    // Thirty seconds of video give the encoder enough work for the cancel below to reach it while
    // it is still running.
    const QString clip = makeClip(dir.path(), QStringLiteral("long.mp4"), 30);
    ASSERT_FALSE(clip.isEmpty());
    DesktopVideoChannel channel;
    const QStringList before = ourOutputs();
    orvane::test::Started<TranscodedVideo> job(transcodeVideoForSend(channel, clip, false, {}, 30, 1920, false, false));
    // Also stops waiting when the job ends early; the next line then reports that no child was
    // seen, instead of the wait running out.
    ASSERT_TRUE(orvane::test::spinUntil([&] { return channel.childRunning() || job.done(); }));
    ASSERT_TRUE(channel.childRunning());
    runTask(cancelVideoTranscode(channel));
    // A killed child is reaped a little later; the job ends once it has been.
    orvane::test::spinUntil([&] { return job.done(); }, std::chrono::seconds(20));
    ASSERT_TRUE(job.done());
    EXPECT_FALSE(channel.childRunning());
    try {
        // The stored error shows its type only when thrown again. Cancelling needs its own type,
        // apart from the StateError of a failed transcode.
        std::rethrow_exception(job.error());
    } catch (const VideoTranscodeCancelled &) {
    } catch (...) {
        ADD_FAILURE() << "not cancelled";
    }
    EXPECT_EQ(ourOutputs(), before);
}

namespace {

// A clip in one of the single-file containers, made by the ffmpeg program; empty when it
// cannot be made.
QString makeContainerClip(const QString &dir, const QString &name, const QString &format, const QStringList &codecs,
                          int seconds)
{
    const QString path = dir + QLatin1Char('/') + name;
    // The clip has no sound track, so these cases also cover video without audio. The frame rate
    // is 25 rather than the 15 of makeClip because MPEG-1 video allows only a fixed set of rates,
    // and 15 is not one of them.
    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc=size=320x240:rate=25:duration=%1").arg(seconds)};
    // The format is passed explicitly, so the container does not depend on what ffmpeg makes of a
    // suffix such as .mts.
    args << codecs << QStringLiteral("-f") << format << QStringLiteral("-y") << QStringLiteral("file:") + path;
    QProcess p;
    p.start(ffmpegPath(), args);
    return p.waitForFinished(60000) && p.exitCode() == 0 ? path : QString();
}

} // namespace

// What probes as a video is what the transcoder opens: a camcorder's MPEG-TS, and the other
// single-file containers the probe reads, become sendable MP4s.
TEST(VideoTranscoder, EveryContainerTheProbeReadsIsTranscoded)
{
    if (ffmpegPath().isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    const struct
    {
        const char *name;
        const char *format;
        QStringList codecs;
    } cases[] = {
        {"camera.mts", "mpegts", {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")}},
        {"clip.flv", "flv", {QStringLiteral("-c:v"), QStringLiteral("flv")}},
        {"clip.mpg", "mpeg", {QStringLiteral("-c:v"), QStringLiteral("mpeg1video")}},
        {"clip.wmv", "asf", {QStringLiteral("-c:v"), QStringLiteral("wmv2")}},
        {"clip.ogv", "ogg", {QStringLiteral("-c:v"), QStringLiteral("libtheora")}},
    };
    QTemporaryDir dir;
    DesktopVideoChannel channel;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString clip =
            makeContainerClip(dir.path(), QString::fromLatin1(c.name), QString::fromLatin1(c.format), c.codecs, 3);
        // Ends the test for the remaining containers too, so the installed ffmpeg needs all the
        // encoders named in the table.
        ASSERT_FALSE(clip.isEmpty());
        const AvProbeResult probe = runTask(probeVideoAtPath(QString::fromLatin1(c.name), clip));
        EXPECT_EQ(probe.durationSeconds, 3);
        EXPECT_EQ(probe.width, 320);
        // The bytes are empty and only the path is given, so the content has to be read from the
        // file. The duration found by the probe is passed on, as the two steps are meant to be
        // chained.
        const VideoSendPayload payload =
            runTask(prepareVideoForSend(channel, QByteArray(), probe.durationSeconds, QString::fromLatin1(c.name), clip),
                    std::chrono::seconds(120));
        EXPECT_EQ(payload.ext, QStringLiteral("mp4"));
        EXPECT_EQ(payload.durationSeconds, 3);
        EXPECT_EQ(payload.width, 320);
        // An MP4 starts with a four-byte box length followed by the box type, so ftyp is found at
        // offset 4.
        EXPECT_TRUE(payload.bytes.mid(4, 4) == "ftyp");
    }
}

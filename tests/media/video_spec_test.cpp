/*
 * Feeds small generated MP4 files and made-up measurements to the check on transcoded video, and
 * pins which rule answers first, with what text and what log line. The bytes supply the H.264
 * level, while duration, dimensions and size are separate arguments, so a tiny file can stand for
 * one over 100 MiB. The log tests share a fixture that points the global DebugLog at a list and a
 * manual clock, then unhooks both. The last test runs the asynchronous form on both sides of 1 MiB
 * and expects the same answer from each.
 */
#include "core/base/debug_log.h"
#include "manual_time.h"
#include "media/media_limits.h"
#include "media/media_workers.h"
#include "media/video/video_spec.h"
#include "media/video/video_spec_worker.h"
#include "mp4_fixtures.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane::media {
namespace {

using namespace orvane::media::mp4fx;

// One call and its expected outcome. No reason means the video passes; a reason with an empty text
// means the row has no literal message to compare.
struct SpecCase
{
    const char *name;
    QByteArray bytes;
    QString extension;
    int width;
    int height;
    qint64 size;
    int duration;
    std::optional<VideoSpecReason> reason;
    QString text;
};

TEST(VideoSpecTest, FirstFailingStepAnswers)
{
    const QByteArray level41 = mp4AvcFile(100, 41);
    const QByteArray level42 = mp4AvcFile(100, 42);
    // An hvc1 sample entry wrapped around an avcC record with 51 in it. It passes although 42 in
    // an AVC file fails, so the level step must look at the entry type first.
    const QByteArray hevc = mp4File(mp4Stsd({mp4VisualEntry("hvc1", mp4AvcC(1, 100, 51))}));
    const QString container = QStringLiteral("视频须为 MP4");
    const QString longEdge = QStringLiteral("视频分辨率超出上限（长边 ≤ 1920）");
    const QString bitrate = QStringLiteral("视频码率超出上限（≤ 5.6 Mbps）");
    const QString level = QStringLiteral("成片编码档位过高（level 4.2），已尝试 720p");
    using R = VideoSpecReason;
    // Several rows break more than one rule to fix the order of the steps. The mov row also has
    // level 42, a long edge of 4000 and no size or duration, yet answers Container. The
    // 9,000,000-byte row estimates to 7,200,000 bit/s, over the cap, yet answers Level. The last
    // row uses 300 s so that its estimate, 2,796,203 bit/s, stays under the cap and the size rule
    // gets its turn.
    const QList<SpecCase> cases = {
        {"upper-case MP4 passes", level41, "MP4", 1280, 720, 1000000, 10, {}, {}},
        {"mov fails before any other step", level42, "mov", 4000, 720, 0, 0, R::Container, container},
        {"1920 wide passes", level41, "mp4", 1920, 1080, 1000000, 10, {}, {}},
        {"1921 wide", level41, "mp4", 1921, 1080, 1000000, 10, R::LongEdge, longEdge},
        {"1921 high", level41, "mp4", 1080, 1921, 1000000, 10, R::LongEdge, longEdge},
        {"level 42", level42, "mp4", 1280, 720, 1000000, 10, R::Level, level},
        {"level before bitrate", level42, "mp4", 1280, 720, 9000000, 10, R::Level, level},
        {"long edge before level", level42, "mp4", 1080, 1921, 1000000, 10, R::LongEdge, longEdge},
        {"7,000,000 bytes over 10 s pass", level41, "mp4", 1280, 720, 7000000, 10, {}, {}},
        {"7,000,001 bytes over 10 s", level41, "mp4", 1280, 720, 7000001, 10, R::Bitrate, bitrate},
        {"hvc1 skips the level step", hevc, "mp4", 1280, 720, 1000000, 10, {}, {}},
        {"no bytes skip the level step", QByteArray(), "mp4", 1280, 720, 7000001, 10, R::Bitrate, bitrate},
        {"duration 0 is missing meta", level41, "mp4", 1280, 720, 1000000, 0, R::Meta,
         QStringLiteral("video 须带 dur/width/height")},
        {"width 0 is missing meta", level42, "mp4", 0, 720, 1000000, 10, R::Meta,
         QStringLiteral("video 须带 dur/width/height")},
        {"301 s", level41, "mp4", 1280, 720, 1000000, 301, R::Duration,
         QStringLiteral("时长超出上限（audio ≤ 60s / video ≤ 300s）")},
        {"empty size", level41, "mp4", 1280, 720, 0, 10, R::Size, {}},
        {"over 100 MiB", level41, "mp4", 1280, 720, 104857601, 300, R::Size, {}},
    };
    for (const SpecCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto hit = checkTranscodedVideo(c.bytes, c.duration, c.extension, c.width, c.height, c.size,
                                              QStringLiteral("transcoded"));
        // Must be an ASSERT: the lines below dereference both optionals, so a row where only one
        // is set has to end the test here.
        ASSERT_EQ(hit.has_value(), c.reason.has_value());
        if (!hit)
            continue;
        EXPECT_EQ(hit->reason, *c.reason);
        if (!c.text.isEmpty())
            EXPECT_EQ(hit->text, c.text);
        // The size text has to be the one the preflight check gives for the same numbers, so the
        // two cannot drift apart.
        if (hit->reason == R::Size)
            EXPECT_EQ(hit->text, checkAvPreflight("video", c.size, c.duration, c.width, c.height)->message());
    }
}

TEST(VideoSpecTest, BitrateEstimateRoundsUp)
{
    // The estimate is bytes * 8 / seconds, rounded up. 7,000,000 over 10 s is exactly 5,600,000,
    // which still passes; one byte more gives 5,600,000.8, so 5,600,001, which does not. Rounding
    // down would let that file through.
    EXPECT_EQ(estimateVideoBitrate(7000000, 10), 5600000);
    EXPECT_EQ(estimateVideoBitrate(7000001, 10), 5600001);
    EXPECT_EQ(estimateVideoBitrate(1, 3), 3);
    // With no size or no duration there is nothing to divide, and a fixed 4,000,001 comes back. It
    // lies under the 5,600,000 cap, so such input has to be caught by the meta and size steps.
    EXPECT_EQ(estimateVideoBitrate(0, 10), 4000001);
    EXPECT_EQ(estimateVideoBitrate(1000, 0), 4000001);
    // Multiplying this size by 8 would overflow qint64, so the result is held at the maximum
    // instead of wrapping to a small or negative rate.
    EXPECT_EQ(estimateVideoBitrate(std::numeric_limits<qint64>::max(), 1), std::numeric_limits<qint64>::max());
}

class VideoSpecLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DebugLog::instance().setClock(&time);
        DebugLog::instance().setSink([this](const QString &line) { log.append(line); });
    }
    void TearDown() override
    {
        // The log is a process-wide object that outlives the fixture. Its sink captures this and
        // its clock points at a member, so both must be taken out before the fixture is destroyed.
        DebugLog::instance().setSink({});
        DebugLog::instance().setClock(nullptr);
    }
    test::ManualTime time;
    QStringList log;
};

TEST_F(VideoSpecLogTest, RejectionsWriteOneLineWithTheEstimateAndStage)
{
    checkTranscodedVideo(mp4AvcFile(100, 41), 0, "mp4", 1280, 720, 1000000, "transcoded");
    time.advance(std::chrono::seconds(2));
    checkTranscodedVideo(mp4AvcFile(100, 41), 10, "mp4", 1280, 720, 7000001, "transcoded_720p");
    time.advance(std::chrono::seconds(2));
    checkTranscodedVideo(mp4AvcFile(100, 42), 10, "mp4", 1280, 720, 1000000, "transcoded_720p");
    time.advance(std::chrono::seconds(2));
    // This one passes, so four calls leave three lines. The meta line above carries the fallback
    // estimate of 4,000,001, since its duration is 0.
    checkTranscodedVideo(mp4AvcFile(100, 41), 10, "mp4", 1280, 720, 1000000, "transcoded");
    EXPECT_EQ(log, (QStringList{
                       "video_reject reason=meta bitrate=4.00Mbps bps=4000001 cap=5.6Mbps nominal=4.0Mbps stage=transcoded",
                       "video_reject reason=bitrate bitrate=5.60Mbps bps=5600001 cap=5.6Mbps nominal=4.0Mbps "
                       "stage=transcoded_720p",
                       "video_reject reason=level level=4.2 cap=4.1 stage=transcoded_720p",
                   }));
}

TEST(VideoSpecTest, ReasonNamesRoundTrip)
{
    const QStringList names = {"codec", "longEdge", "bitrate", "level", "container", "duration", "size", "meta"};
    // Casting the index ties this list to the declaration order of the enum: a reason inserted in
    // the middle shifts the later names and fails here.
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(videoSpecReasonName(VideoSpecReason(i)), names[i]);
        EXPECT_EQ(videoSpecReasonFromName(names[i]), VideoSpecReason(i));
    }
    EXPECT_FALSE(videoSpecReasonFromName("LEVEL").has_value());
}

TEST_F(VideoSpecLogTest, LargeFilesAreCheckedInAWorkerWithTheSameHit)
{
    struct Row
    {
        const char *name;
        int level;
        std::optional<VideoSpecReason> reason;
    };
    for (const Row &row : {Row{"level 42 fails", 42, VideoSpecReason::Level}, Row{"level 41 passes", 41, {}}}) {
        SCOPED_TRACE(row.name);
        // The third argument pads the file to an exact size, which puts one file on the 1 MiB
        // limit and the other a single byte above it.
        const QByteArray exact = mp4AvcFile(100, row.level, 1048576);
        const QByteArray over = mp4AvcFile(100, row.level, 1048577);
        ASSERT_EQ(exact.size(), 1048576);
        ASSERT_EQ(over.size(), 1048577);
        std::optional<VideoSpecHit> inPlace;
        std::optional<VideoSpecHit> inWorker;
        {
            WorkerWatch watch;
            orvane::test::Started started(checkTranscodedVideoOffMain(exact, 10, "mp4", 1280, 720, exact.size()));
            EXPECT_FALSE(started.done()); // the answer comes on a later turn, never at once
            ASSERT_TRUE(started.waitDone());
            inPlace = *started.value();
            // No worker label at exactly 1 MiB: the check ran on this thread, though its answer
            // was still delivered later.
            EXPECT_TRUE(watch.labels().isEmpty());
        }
        time.advance(std::chrono::seconds(2));
        {
            WorkerWatch watch;
            inWorker = orvane::test::runTask(checkTranscodedVideoOffMain(over, 10, "mp4", 1280, 720, over.size()));
            EXPECT_EQ(watch.labels(), QStringList{"checkTranscodedVideo"});
        }
        EXPECT_EQ(inPlace.has_value(), row.reason.has_value());
        EXPECT_EQ(inPlace, inWorker);
        if (inPlace)
            EXPECT_EQ(inPlace->reason, *row.reason);
    }
    // The worker's rejection is logged on this thread, the same line as in place.
    EXPECT_EQ(log, (QStringList{"video_reject reason=level level=4.2 cap=4.1 stage=transcoded",
                                "video_reject reason=level level=4.2 cap=4.1 stage=transcoded"}));
}

} // namespace
} // namespace orvane::media

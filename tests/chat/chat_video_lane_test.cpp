/*
 * Drives video sends through the chat media lane with a probe and a transcoder that wait for the
 * test, and with time that moves only when told. A send goes from a file in the private folder
 * through the probe to a transcode, with a bubble standing for it meanwhile. The tests cancel,
 * refuse, fail or time out a send at these stages, then look at the bubbles, the notices, the
 * recorded cancels and whether the file is gone. No transcode succeeds here, so each send ends
 * without a finished video.
 */
#include "chat/sending/chat_media_lane.h"
#include "core/async/one_shot.h"
#include "core/base/private_temp.h"
#include "media/av/av_probe.h"
#include "media/host_channel.h"
#include "media/video/video_transcode_result.h"
#include "manual_time.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace orvane;
using orvane::test::ManualTime;

namespace {

// A transcoder whose transcodes wait until the test lets them go; each cancel is recorded
// and ends the matching job (or every job when it names none) as cancelled.
class HeldTranscoder final : public media::HostChannel
{
public:
    QString name() const override { return QStringLiteral("ovix/video"); }
    QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) override
    {
        // The tests expect this to be the client message id given to the send, which ties a
        // transcode to its bubble.
        const QString job = arguments.value(QStringLiteral("job")).toString();
        if (method == QLatin1String("cancel")) {
            // Recorded even when no job matches, which is how a cancel sent during probing can be
            // seen.
            cancels.append(job);
            // Ended jobs stay in the hash, so a cancel without a name settles their gates again
            // along with the open ones.
            for (auto it = waits.begin(); it != waits.end(); ++it)
                if (job.isEmpty() || it.key() == job)
                    it.value().settle(std::make_exception_ptr(HostChannelException(QStringLiteral("cancelled"), {})));
            co_return QVariant();
        }
        started.append(job);
        OneShot wait;
        // The copy in the hash and the one awaited share their state, so settling the first
        // resumes this call. A retry under the same job id replaces the entry, leaving the newest
        // attempt's gate in reach.
        waits.insert(job, wait);
        co_await wait;
        // Reached when a wait is let go without an error; even then the transcode fails.
        throw HostChannelException(QStringLiteral("transcode"), QStringLiteral("held"));
    }

    // Job ids in the order their transcodes began; a retried job is listed again for each attempt.
    QStringList started;
    QStringList cancels;
    QHash<QString, OneShot> waits;
};

class ChatVideoLaneTest : public ::testing::Test
{
protected:
    // One ManualTime serves as both clock and timers, so advancing it moves the time read and the
    // timers due together. Waiting for a paint ends at once, and each probe gets the test's answer
    // whatever path it is given.
    ChatVideoLaneTest()
    {
        ChatSendContext context;
        context.clock = &time;
        context.timers = &time;
        context.videoChannel = &transcoder;
        context.paintSoon = [] { return noWait(); };
        context.probeVideoPath = [this](QString, QString) { return probe(); };
        lane.setContext(context);
    }

    static QCoro::Task<void> noWait() { co_return; }
    QCoro::Task<media::AvProbeResult> probe()
    {
        // A copy shares the gate's state. Once a test has settled it, later probes in that test
        // are not held up.
        OneShot wait = probeGate;
        co_await wait;
        // Read only after the gate opens, so a test can set the answer up to that moment.
        co_return probeAnswer;
    }

    // A picked video in our private folder, as a platform picker hands over its copy.
    QString heldVideo(const QString &name)
    {
        const QString path = privateTempDir() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // 2000 bytes, the same number the tests pass along with the path.
        file.write(QByteArray(2000, 'v'));
        return path;
    }

    static void settle()
    {
        // A send takes many small steps, each of which may queue the next, hence more rounds than
        // a single step would need.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    QStringList bubbleIds() const
    {
        QStringList ids;
        for (const SharedChatMessage &bubble : lane.bubbles())
            ids.append(bubble->clientMsgId);
        return ids;
    }

    // Time and transcoder are declared before the lane, which is given pointers to both: members
    // are destroyed in reverse order, so they outlive it.
    ManualTime time;
    HeldTranscoder transcoder;
    ChatMediaLane lane;
    // Must come after the lane, since it connects to the lane's signal when it is built.
    QSignalSpy notices{&lane, &ChatMediaLane::notice};
    OneShot probeGate;
    // Ten seconds at 1280 by 720, well within the 300 second limit; a test that wants a refusal
    // changes it.
    media::AvProbeResult probeAnswer{10, 1280, 720};
};

// Takes the first argument of each recorded signal, here the text of a notice, in the order they
// came.
QStringList texts(const QSignalSpy &spy)
{
    QStringList list;
    for (const QList<QVariant> &call : spy)
        list.append(call.at(0).toString());
    return list;
}

} // namespace

TEST_F(ChatVideoLaneTest, ACancelWhileProbingDeletesTheHeldFileAndOneWhileTranscodingLeavesIt)
{
    const QString probing = heldVideo(QStringLiteral("orvane_vin_probe.mp4"));
    orvane::test::Started<void> first(lane.sendVideoFromPath(QStringLiteral("a.mp4"), probing, 2000, QStringLiteral("a")));
    settle();
    ASSERT_EQ(bubbleIds(), QStringList{QStringLiteral("a")});
    EXPECT_TRUE(lane.bubbles().first()->videoProcessing);
    EXPECT_TRUE(lane.cancelVideoJob(QStringLiteral("a")));
    // No events have run since the cancel, so the cancel itself deletes the file while the probe
    // still waits.
    EXPECT_FALSE(QFile::exists(probing));
    // The probe now answers for a video already cancelled; the send must end without starting a
    // transcode.
    probeGate.settle();
    ASSERT_TRUE(first.waitDone());
    EXPECT_TRUE(bubbleIds().isEmpty());
    EXPECT_TRUE(transcoder.started.isEmpty());

    const QString transcoding = heldVideo(QStringLiteral("orvane_vin_busy.mp4"));
    orvane::test::Started<void> second(
        lane.sendVideoFromPath(QStringLiteral("b.mp4"), transcoding, 2000, QStringLiteral("b")));
    // Waits in bounded steps for the transcode to begin, so a send that gets stuck fails the next
    // check instead of hanging the test.
    for (int i = 0; i < 50 && transcoder.started.isEmpty(); ++i)
        settle();
    ASSERT_EQ(transcoder.started, QStringList{QStringLiteral("b")});
    EXPECT_TRUE(lane.cancelVideoJob(QStringLiteral("b")));
    // The transcoder has the file: it is its to delete, not the cancel's.
    EXPECT_TRUE(QFile::exists(transcoding));
    ASSERT_TRUE(second.waitDone());
    // Every cancel names its own video, also the one still being probed.
    EXPECT_EQ(transcoder.cancels, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(bubbleIds().isEmpty());
    // A cancel the user asked for is silent; the texts are printed if one shows up.
    EXPECT_TRUE(texts(notices).isEmpty()) << texts(notices).join('|').toStdString();
    // The pipeline, ending on the cancel, deleted our copy after all.
    EXPECT_FALSE(QFile::exists(transcoding));
}

TEST_F(ChatVideoLaneTest, ASecondVideoNeverStopsTheFirstAndACancelStopsOnlyItsOwn)
{
    // Opened beforehand, so both sends pass their probes without stopping.
    probeGate.settle();
    orvane::test::Started<void> a(
        lane.sendVideoFromPath(QStringLiteral("a.mp4"), heldVideo(QStringLiteral("orvane_vin_a.mp4")), 2000,
                               QStringLiteral("a")));
    orvane::test::Started<void> b(
        lane.sendVideoFromPath(QStringLiteral("b.mp4"), heldVideo(QStringLiteral("orvane_vin_b.mp4")), 2000,
                               QStringLiteral("b")));
    for (int i = 0; i < 50 && transcoder.started.size() < 2; ++i)
        settle();
    ASSERT_EQ(transcoder.started, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(lane.videoJobs(), 2);

    // The fake ends every job when a cancel names none, so the first send still being open below
    // shows that the cancel carried its id.
    lane.cancelVideoJob(QStringLiteral("b"));
    ASSERT_TRUE(b.waitDone());
    EXPECT_EQ(bubbleIds(), QStringList{QStringLiteral("a")});
    EXPECT_FALSE(a.done());

    // The first one's failure is its own and shows.
    transcoder.waits[QStringLiteral("a")].settle(
        std::make_exception_ptr(HostChannelException(QStringLiteral("transcode"), QStringLiteral("x"))));
    // Three attempts, each failing to export.
    for (int i = 0; i < 100 && !a.done(); ++i) {
        // Runs first so that a new attempt can put its gate into waits. The loop then fails every
        // gate there, including those already settled.
        settle();
        for (auto it = transcoder.waits.begin(); it != transcoder.waits.end(); ++it)
            it.value().settle(std::make_exception_ptr(HostChannelException(QStringLiteral("transcode"), {})));
    }
    ASSERT_TRUE(a.waitDone());
    EXPECT_TRUE(bubbleIds().isEmpty());
    // A single notice for the whole send, not one for each attempt, and none from the cancelled
    // second video.
    EXPECT_EQ(texts(notices), QStringList{QStringLiteral("视频处理失败，请换一条视频再发")});
}

TEST_F(ChatVideoLaneTest, RefusalsAndTheBoundOfThreeMinutes)
{
    probeGate.settle();
    // Too long: refused before any transcode, the bubble goes.
    probeAnswer = {301, 1280, 720};
    orvane::test::Started<void> tooLong(lane.sendVideoFromPath(
        QStringLiteral("long.mp4"), heldVideo(QStringLiteral("orvane_vin_long.mp4")), 2000, QStringLiteral("l")));
    ASSERT_TRUE(tooLong.waitDone());
    // 301 seconds is one over the limit of 300. Notices pile up over the three parts of this test,
    // so each part reads its own index; value() gives an empty string if the notice is missing.
    EXPECT_EQ(texts(notices).value(0), QStringLiteral("时长超出上限（audio ≤ 60s / video ≤ 300s）"));
    EXPECT_TRUE(transcoder.started.isEmpty());
    // A refused video's copy is deleted as well, though no transcoder ever had it.
    EXPECT_FALSE(QFile::exists(privateTempDir() + QStringLiteral("/orvane_vin_long.mp4")));

    // An audio file handed to the video road.
    PickedLocalFile song;
    song.name = QStringLiteral("song.mp3");
    song.bytes = QByteArray(100, 's');
    orvane::test::Started<void> audio(lane.sendPickedAv(std::nullopt, QStringLiteral("video"), song));
    ASSERT_TRUE(audio.waitDone());
    EXPECT_EQ(texts(notices).value(1), QStringLiteral("请选择视频文件"));

    // A transcode past three minutes is cancelled and told as too slow.
    probeAnswer = {10, 1280, 720};
    orvane::test::Started<void> slow(lane.sendVideoFromPath(
        QStringLiteral("slow.mp4"), heldVideo(QStringLiteral("orvane_vin_slow.mp4")), 2000, QStringLiteral("s")));
    for (int i = 0; i < 50 && transcoder.started.isEmpty(); ++i)
        settle();
    ASSERT_EQ(transcoder.started, QStringList{QStringLiteral("s")});
    // Time has stood still until now, so this is 179 seconds into the transcode, one short of the
    // bound of 180.
    time.advance(std::chrono::seconds(179));
    settle();
    EXPECT_FALSE(slow.done());
    time.advance(std::chrono::seconds(1));
    ASSERT_TRUE(slow.waitDone());
    // The timeout goes through the same named cancel as the user's, but unlike that one it leaves
    // a notice.
    EXPECT_EQ(transcoder.cancels, QStringList{QStringLiteral("s")});
    EXPECT_EQ(texts(notices).value(2), QStringLiteral("视频处理超时，请换一条视频再发"));
    EXPECT_TRUE(bubbleIds().isEmpty());
    // Gives any cleanup still queued after the send's end time to run before the file is looked
    // for.
    for (int i = 0; i < 20; ++i)
        settle();
    EXPECT_FALSE(QFile::exists(privateTempDir() + QStringLiteral("/orvane_vin_slow.mp4")));
}

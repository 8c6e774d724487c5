/*
 * These tests drive a voice recorder from WAV files on a hand-advanced clock, then check the clip
 * it leaves, the levels it reports and the cleanup around it. The fixture builds each input port
 * on the same clock the recorder gets, so sound, levels and clip length move only when a test
 * calls advance. A recording runs from start, through advance, to stop or cancel. A timer count
 * back at zero is the sign that the recorder has let go of its input. The last tests repeat this
 * through the port that hold-to-talk uses.
 */
#include "av_test_files.h"
#include "manual_time.h"
#include "media/av/av_probe.h"
#include "media/av/voice_port_recorder.h"
#include "media/av/voice_recorder.h"
#include "run_task.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace orvane::media {
namespace {

using namespace std::chrono_literals;
using avtest::privateTempFiles;
using avtest::toneWav;
using avtest::writeFile;
using orvane::test::ManualTime;
using orvane::test::runTask;

TEST(VoiceRules, ClipSecondsAndInputLevels)
{
    // Rounding is to the nearest second with halves going up, then held to 0..60: 1499 ms gives 1,
    // 1500 ms gives 2, and 75000 ms stops at 60. Negative lengths give 0.
    const struct
    {
        qint64 ms;
        int seconds;
    } clips[] = {{999, 0}, {1000, 1}, {1499, 1}, {1500, 2}, {59500, 60}, {75000, 60}, {0, 0}, {-1, 0}};
    for (const auto &c : clips)
        EXPECT_EQ(voiceDurationSeconds(c.ms), c.seconds) << c.ms;

    // The expected values fit (dbfs + 50) / 40 held to 0..1, so -30 gives 20 / 40 = 0.5 and -10
    // already gives 1. NaN has its own row because it compares false with everything and can slip
    // through a plain clamp.
    const struct
    {
        double dbfs;
        double level;
    } levels[] = {{-50, 0},   {-70, 0}, {-30, 0.5}, {0, 1}, {-10, 1}, {std::numeric_limits<double>::quiet_NaN(), 0},
                  {-std::numeric_limits<double>::infinity(), 0}};
    for (const auto &c : levels)
        EXPECT_DOUBLE_EQ(voiceLevelFromDbfs(c.dbfs), c.level) << c.dbfs;
}

TEST(VoiceRules, DeletingATempFileNeverFails)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("v_1.m4a"));
    ASSERT_TRUE(writeFile(path, "x"));
    deleteVoiceTemp(path);
    EXPECT_FALSE(QFile::exists(path));
    deleteVoiceTemp(path); // already gone
    // An empty path has to be accepted too, since stopping a recorder that never started answers
    // with one.
    deleteVoiceTemp(QString());
}

// The defaults double as the answer when no audio stream can be read, so a broken file fails the
// comparisons in the test instead of crashing it.
struct AudioStream
{
    QString codec;
    int profile = -1;
    int channels = 0;
    int sampleRate = 0;
};

AudioStream firstAudioStream(const QString &path)
{
    AudioStream out;
    AVFormatContext *ctx = nullptr;
    // When opening fails, libavformat frees the context itself, so this early return has nothing
    // to close.
    if (avformat_open_input(&ctx, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return out;
    if (avformat_find_stream_info(ctx, nullptr) >= 0) {
        for (unsigned i = 0; i < ctx->nb_streams; ++i) {
            const AVCodecParameters *p = ctx->streams[i]->codecpar;
            if (p->codec_type != AVMEDIA_TYPE_AUDIO)
                continue;
            // Everything is copied out of the context here, because the codec parameters die with
            // it at the close below. The first audio stream wins.
            out = {QString::fromLatin1(avcodec_get_name(p->codec_id)), p->profile, p->ch_layout.nb_channels, p->sample_rate};
            break;
        }
    }
    avformat_close_input(&ctx);
    return out;
}

class VoiceRecorderTest : public ::testing::Test
{
protected:
    // The counter gives each input its own file name, in1.wav then in2.wav, so a test with several
    // ports doesn't overwrite one that is still in use. The write is checked with EXPECT because
    // ASSERT can't be used in a function that returns a value.
    std::shared_ptr<WavPcmInputPort> input(const QByteArray &wav)
    {
        const QString path = dir.filePath(QStringLiteral("in%1.wav").arg(++inputs));
        EXPECT_TRUE(writeFile(path, wav));
        return std::make_shared<WavPcmInputPort>(path, time);
    }

    QTemporaryDir dir;
    // Fixture members outlive the locals of a test body, so recorders and ports are destroyed
    // while this clock still exists.
    ManualTime time;
    int inputs = 0;
};

TEST_F(VoiceRecorderTest, AToneBecomesAnAacClipOfSixteenKilohertzMonoThatTheProbeReads)
{
    // The three sources cover input already in the target format, stereo that must be mixed down,
    // and two rates that must be resampled to 16000. This array hides the fixture's counter of the
    // same name, but input() still uses the member.
    const struct
    {
        int rate;
        int channels;
    } inputs[] = {{16000, 1}, {48000, 2}, {44100, 1}};
    for (const auto &in : inputs) {
        SCOPED_TRACE(in.rate);
        RecordVoiceRecorder recorder(input(toneWav(2.4, in.rate, in.channels)), time, time);
        QList<double> levels;
        QObject::connect(&recorder, &RecordVoiceRecorder::levels, [&levels](double level) { levels.append(level); });
        const std::optional<QString> path = recorder.start();
        ASSERT_TRUE(path);
        const QFileInfo info(*path);
        EXPECT_EQ(info.absolutePath(), QFileInfo(privateTempDir()).absoluteFilePath());
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^v_\\d{16}\\.m4a$")).match(info.fileName()).hasMatch())
            << info.fileName().toStdString();
        // The clip holds the user's voice, so neither group nor others may read or write it.
        EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);

        // One advance plays the whole 2.4 s tone: 2400 / 80 gives the 30 levels expected next.
        time.advance(2400ms);
        EXPECT_EQ(levels.size(), 30); // every 80 ms
        for (double level : levels)
            EXPECT_GT(level, 0.0);

        const VoiceResult result = recorder.stop();
        EXPECT_EQ(result, (VoiceResult{*path, 2400}));
        EXPECT_EQ(runTask(probeVideoAtPath(QStringLiteral("voice.m4a"), result.path)), (AvProbeResult{2, 0, 0}));
        const AudioStream stream = firstAudioStream(result.path);
        EXPECT_EQ(stream.codec, QStringLiteral("aac"));
        EXPECT_EQ(stream.profile, FF_PROFILE_AAC_LOW);
        EXPECT_EQ(stream.channels, 1);
        EXPECT_EQ(stream.sampleRate, 16000);
        EXPECT_EQ(time.activeTimers(), 0); // levels stopped, input released
        // A stopped clip belongs to the caller. Left behind, it could show up in the tests that
        // expect no v_ files.
        deleteVoiceTemp(result.path);
    }
}

TEST_F(VoiceRecorderTest, SilenceGivesLevelZero)
{
    RecordVoiceRecorder recorder(input(toneWav(1.0, 16000, 1, 0.0)), time, time);
    QList<double> levels;
    QObject::connect(&recorder, &RecordVoiceRecorder::levels, [&levels](double level) { levels.append(level); });
    ASSERT_TRUE(recorder.start());
    time.advance(800ms);
    // Silence still reports on each tick, 800 / 80 = 10 times. It must give exactly zero rather
    // than skip the signal.
    EXPECT_EQ(levels, QList<double>(10, 0.0));
    recorder.cancel();
}

TEST_F(VoiceRecorderTest, CancelDeletesTheFileAndStopWithoutStartAnswersNothing)
{
    RecordVoiceRecorder recorder(input(toneWav(2.4)), time, time);
    EXPECT_EQ(recorder.stop(), (VoiceResult{QString(), 0}));

    const std::optional<QString> path = recorder.start();
    ASSERT_TRUE(path);
    time.advance(500ms);
    EXPECT_TRUE(QFile::exists(*path));
    recorder.cancel();
    EXPECT_FALSE(QFile::exists(*path));
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(time.activeTimers(), 0);
    // After a cancel, stop gives the same empty result as before any start, not the path of the
    // deleted clip.
    EXPECT_EQ(recorder.stop(), (VoiceResult{QString(), 0}));
    EXPECT_TRUE(privateTempFiles(QStringLiteral("v_")).isEmpty());
}

// A start without an input says why, through the recorder and through hold-to-talk's port.
TEST_F(VoiceRecorderTest, WithoutAnInputThatOpensNothingStartsAndNoFileIsLeft)
{
    // The first path is never written, so there is no input at all. The second file exists but has
    // only junk after its RIFF and WAVE marks. The two must be told apart by the failure they
    // report.
    const struct
    {
        const char *what;
        std::shared_ptr<WavPcmInputPort> port;
        RecordStartFailure failure;
    } cases[] = {
        {"no input", std::make_shared<WavPcmInputPort>(dir.filePath(QStringLiteral("none.wav")), time),
         RecordStartFailure::noInputDevice},
        {"an input that does not open", input(QByteArray("RIFF....WAVEjunk")), RecordStartFailure::other},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RecordVoiceRecorder recorder(c.port, time, time);
        EXPECT_FALSE(recorder.ensurePermission());
        EXPECT_FALSE(recorder.start());
        EXPECT_FALSE(recorder.isRecording());
        EXPECT_EQ(recorder.startFailure(), c.failure);
        // The port answers with an optional failure, so here the reason comes back as the value,
        // while a successful start gives nullopt.
        VoicePortPressvoiceRecorder port(&recorder);
        EXPECT_EQ(runTask(port.start()), c.failure);
    }
    EXPECT_TRUE(privateTempFiles(QStringLiteral("v_")).isEmpty());

    RecordVoiceRecorder working(input(toneWav(1.0)), time, time);
    EXPECT_TRUE(working.ensurePermission());
    EXPECT_EQ(time.activeTimers(), 0); // the trial capture was released
}

TEST_F(VoiceRecorderTest, ARecorderDestroyedMidwayReleasesTheInputAndDeletesItsFile)
{
    // Declared outside the inner block so the path can still be checked once the recorder is gone.
    std::optional<QString> path;
    {
        auto recorder = std::make_unique<RecordVoiceRecorder>(input(toneWav(2.4)), time, time);
        path = recorder->start();
        ASSERT_TRUE(path);
        time.advance(1000ms);
    }
    EXPECT_FALSE(QFile::exists(*path));
    EXPECT_EQ(time.activeTimers(), 0);
    time.advance(2000ms); // nothing left to fire
}

TEST_F(VoiceRecorderTest, ThePortStartsStopsCancelsAndDiscardsThroughTheRecorder)
{
    auto recorder = std::make_unique<RecordVoiceRecorder>(input(toneWav(2.4)), time, time);
    // The port gets a plain pointer and doesn't own the recorder, which is what lets the end of
    // this test destroy the recorder first.
    VoicePortPressvoiceRecorder port(recorder.get());
    int levelCount = 0;
    QObject::connect(&port, &PressvoiceRecorder::levels, [&levelCount](double) { ++levelCount; });

    EXPECT_EQ(runTask(port.start()), std::nullopt) << "recording";
    time.advance(1600ms);
    EXPECT_EQ(levelCount, 20);
    const PressvoiceClip clip = runTask(port.stop());
    EXPECT_EQ(clip.milliseconds, 1600);
    EXPECT_TRUE(QFile::exists(clip.path));
    runTask(port.discard(clip));
    EXPECT_FALSE(QFile::exists(clip.path));
    runTask(port.discard(clip)); // already gone

    // The same recorder can start again after a stop. Exactly one file is expected because the
    // first clip was discarded above.
    EXPECT_EQ(runTask(port.start()), std::nullopt);
    EXPECT_EQ(privateTempFiles(QStringLiteral("v_")).size(), 1);
    runTask(port.cancel());
    EXPECT_TRUE(privateTempFiles(QStringLiteral("v_")).isEmpty());

    // From here the port must notice that its recorder has been destroyed: start reports a failure
    // and stop gives an empty clip, with no use of the old pointer.
    recorder.reset();
    EXPECT_EQ(runTask(port.start()), RecordStartFailure::other) << "the recorder is gone";
    EXPECT_EQ(runTask(port.stop()), PressvoiceClip{});
}

} // namespace
} // namespace orvane::media

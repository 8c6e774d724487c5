/*
 * Checks the pure decisions behind a video send: the bit rate and byte budget for a duration, the
 * attempt that follows each kind of failure, the switches and check stage of an attempt, the
 * payload built from an output, and the one-line text for an exception. The tests are mostly
 * tables that are compared with plain function results, so no transcoder or file is involved. The
 * attempt tests build on each other: the table fixes single steps, and a walk over all failure
 * sequences shows that the steps come to an end.
 */
#include "media/video/video_send_plan.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>

namespace orvane::media {
namespace {

using Mode = VideoEncodeMode;
using Reason = VideoTranscodeRetryReason;

TEST(VideoTranscodeBudget, BitrateAndByteBudgetFollowTheDuration)
{
    struct Case { qint64 seconds; qint64 bitrate; qint64 maxBytes; };
    // The byte budget works out as (bitrate + 160000) * seconds / 8, with fractions dropped and a
    // cap of 104857600. For 300 s that is 2536772 * 300 / 8 = 95128950. The bit rate is held
    // between 200000 and 3500000, and zero or negative durations give the same results as one
    // second.
    const Case cases[] = {
        {10, 3500000, 4575000},      // 71,303,168 capped
        {300, 2376772, 95128950},
        {3600, 200000, 104857600},   // 198,064 raised; 162,000,000 capped
        {7200, 200000, 104857600},
        {0, 3500000, 457500},        // the budget counts at least one second
        {-5, 3500000, 457500},
        {1, 3500000, 457500},
        {204, 3495253, 93208951},    // the first duration below the rate cap
        {203, 3500000, 92872500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(videoTargetBitrate(c.seconds), c.bitrate);
        EXPECT_EQ(videoTranscodeMaxBytes(c.seconds), c.maxBytes);
    }
    // A plain multiplication by this duration would overflow 64 bits, yet the result must still be
    // the cap.
    EXPECT_EQ(videoTranscodeMaxBytes(std::numeric_limits<qint64>::max()), 104857600);
}

TEST(VideoEncodeAttempts, NextAttemptFollowsTheRetryTable)
{
    struct Case { VideoEncodeAttempt current; Reason reason; std::optional<VideoEncodeAttempt> next; };
    const VideoEncodeAttempt settings1920{Mode::withSettings, 1920}, plain1920{Mode::plain, 1920};
    const VideoEncodeAttempt settings1280{Mode::withSettings, 1280}, plain1280{Mode::plain, 1280};
    // Only a failed export switches from settings to plain; the other two reasons keep the mode
    // and lower the edge. At 1280 there is no smaller size, so just the settings attempt with a
    // failed export has a successor.
    const Case cases[] = {
        {settings1920, Reason::exportFailed, plain1920},
        {settings1920, Reason::bitrateOver, settings1280},
        {settings1920, Reason::levelOver, settings1280},
        {plain1920, Reason::exportFailed, plain1280},
        {plain1920, Reason::bitrateOver, plain1280},
        {plain1920, Reason::levelOver, plain1280},
        {settings1280, Reason::exportFailed, plain1280},
        {settings1280, Reason::bitrateOver, std::nullopt},
        {settings1280, Reason::levelOver, std::nullopt},
        {plain1280, Reason::exportFailed, std::nullopt},
        {plain1280, Reason::bitrateOver, std::nullopt},
        {plain1280, Reason::levelOver, std::nullopt},
        // The general rule beyond the table: an edge just above 1280 still steps down.
        {{Mode::withSettings, 1281}, Reason::bitrateOver, settings1280},
        {{Mode::plain, 1281}, Reason::exportFailed, plain1280},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.current.mode) << "/" << c.current.longEdge << " reason "
                                        << int(c.reason));
        EXPECT_EQ(nextVideoEncodeAttempt(c.current, c.reason), c.next);
    }
    // A default attempt is the starting point of the sequence, which the walk in the next test
    // relies on.
    EXPECT_EQ(VideoEncodeAttempt{}, settings1920);
}

TEST(VideoEncodeAttempts, NoSequenceOfFailuresRunsMoreThanThreeAttempts)
{
    const Reason reasons[] = {Reason::exportFailed, Reason::bitrateOver, Reason::levelOver};
    for (Reason first : reasons)
        for (Reason second : reasons)
            for (Reason third : reasons) {
                // All 27 orders of three failures are walked. Three failed exports give settings
                // 1920, plain 1920, plain 1280 and then nothing, while two bit rate failures
                // already end after settings 1280.
                const Reason sequence[] = {first, second, third};
                std::optional<VideoEncodeAttempt> attempt = VideoEncodeAttempt{};
                int runs = 0;
                for (Reason reason : sequence) {
                    if (!attempt)
                        break;
                    ++runs;
                    attempt = nextVideoEncodeAttempt(*attempt, reason);
                }
                EXPECT_LE(runs, 3);
                // The sequence holds three reasons, so the count cannot pass three by itself; the
                // empty attempt is what shows that no fourth would follow.
                EXPECT_FALSE(attempt.has_value());
            }
}

TEST(VideoEncodeAttempts, RequestSwitchesAndCheckStageFollowTheAttempt)
{
    // Ten seconds give a bit rate of 3500000, so the plan sets one. A rate of zero leaves the bit
    // rate unset but keeps constant bit rate on.
    const VideoEncoderSettingPlan plan = planVideoEncoderSettings(videoTargetBitrate(10));
    EXPECT_EQ(plan, (VideoEncoderSettingPlan{.setBitrate = true, .setCbr = true}));
    EXPECT_EQ(planVideoEncoderSettings(0), (VideoEncoderSettingPlan{.setBitrate = false, .setCbr = true}));

    struct Case { VideoEncodeAttempt attempt; VideoAttemptRequest request; const char *stage; };
    // A plain attempt turns both encoder switches off even though the plan allows them. The stage
    // name changes at 1280 exactly: 1281 still counts as the full-size stage.
    const Case cases[] = {
        {{Mode::withSettings, 1920}, {true, QStringLiteral("with_settings"), 1920, true, true}, "transcoded"},
        {{Mode::plain, 1920}, {false, QStringLiteral("plain"), 1920, false, false}, "transcoded"},
        {{Mode::withSettings, 1281}, {true, QStringLiteral("with_settings"), 1281, true, true}, "transcoded"},
        {{Mode::withSettings, 1280}, {true, QStringLiteral("with_settings"), 1280, true, true}, "transcoded_720p"},
        {{Mode::plain, 1280}, {false, QStringLiteral("plain"), 1280, false, false}, "transcoded_720p"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stage);
        EXPECT_EQ(videoAttemptRequest(c.attempt, plan), c.request);
        EXPECT_EQ(videoCheckStage(c.attempt), QLatin1String(c.stage));
    }
    // A plan without a bit rate never asks for one, even with settings.
    EXPECT_FALSE(videoAttemptRequest({}, planVideoEncoderSettings(0)).setBitrate);
}

TEST(VideoSendPayloadTest, PayloadTakesTheOutputsExtensionAndProperties)
{
    // The length is explicit because the data starts with zero bytes, which would otherwise end
    // the string at once. The literal is split because the f of ftyp is a hex digit and would be
    // read as part of \x18.
    const QByteArray bytes("\x00\x00\x00\x18" "ftypmp42", 12);
    struct Case { const char *name; const char *ext; const char *wantName; const char *wantExt; };
    // The extension is trimmed and lowercased, and a blank one becomes mp4. In the name the folder
    // is dropped and only the last suffix is replaced, so a.b.webm becomes a.b.m4v; the leading
    // dot of .hidden does not start a suffix.
    const Case cases[] = {
        {"holiday.MOV", "mp4", "holiday.mp4", "mp4"},
        {"clip.avi", " MP4 ", "clip.mp4", "mp4"},
        {"clip.avi", "", "clip.mp4", "mp4"},
        {"clip.avi", "  ", "clip.mp4", "mp4"},
        {"noext", "mp4", "noext.mp4", "mp4"},
        {".hidden", "mp4", ".hidden.mp4", "mp4"},
        {"/home/u/videos/a.b.webm", "M4V", "a.b.m4v", "m4v"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TranscodedVideo result{QStringLiteral("/tmp/out.mp4"), 12, 1280, 720, QString::fromUtf8(c.ext)};
        const auto payload = payloadFromTranscode(QString::fromUtf8(c.name), result, bytes);
        ASSERT_TRUE(payload.has_value());
        EXPECT_EQ(*payload, (VideoSendPayload{bytes, QString::fromUtf8(c.wantName), QString::fromUtf8(c.wantExt),
                                              12, 1280, 720, 12}));
    }
    // Without output bytes there is no payload at all, rather than one with empty contents.
    EXPECT_FALSE(payloadFromTranscode(QStringLiteral("a.mp4"), TranscodedVideo{}, {}).has_value());
}

TEST(VideoTranscodeErrTextTest, OneLineTextNamesTheFailure)
{
    struct Case { std::function<void()> raise; const char *text; };
    // Messages are trimmed, and a missing or blank one leaves just the type name without a colon.
    // The channel exception appears as PlatformException, and its code is not part of the text.
    const Case cases[] = {
        {[] { throw HostChannelException(QStringLiteral("transcode"), QStringLiteral("  encoder died \n")); },
         "PlatformException: encoder died"},
        {[] { throw HostChannelException(QStringLiteral("transcode"), std::nullopt); }, "PlatformException"},
        {[] { throw HostChannelException(QStringLiteral("x"), QStringLiteral("   ")); }, "PlatformException"},
        {[] { throw StateError(QStringLiteral(" bad state ")); }, "StateError: bad state"},
        {[] { throw TimeoutException(QStringLiteral("late")); }, "TimeoutException: late"},
        {[] { throw VideoTranscodeCancelled(); }, "VideoTranscodeCancelled: cancelled"},
        {[] { throw std::runtime_error("wrong type"); }, "runtime_error: wrong type"},
        {[] { throw std::runtime_error(""); }, "runtime_error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            c.raise();
            ADD_FAILURE() << "nothing raised";
        } catch (const std::exception &e) {
            // The exception arrives as a reference to the base class, so the name in the text has
            // to come from the type that was actually thrown.
            EXPECT_EQ(videoTranscodeErrText(e), QString::fromUtf8(c.text));
        }
    }
}

} // namespace
} // namespace orvane::media

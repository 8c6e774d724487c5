/*
 * Runs prepareVideoForSend against a scripted host channel instead of a real transcoder. Each case
 * lists how successive transcodes end; the channel handler takes one outcome per request, either
 * throwing or writing a file into the private temp folder and replying with its path and
 * properties. The tests then compare the recorded attempts, the payload or failure text, and what
 * is left on disk. The temp folder is listed as a whole, so a case that leaves a file behind also
 * disturbs the cases after it.
 */
#include "core/base/private_temp.h"
#include "media/video/video_prepare.h"
#include "media/video/video_spec.h"
#include "media/video/video_transcode_result.h"
#include "media_fakes.h"
#include "mp4_fixtures.h"
#include "run_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::media;
using orvane::test::runTask;

namespace {

// How one scripted transcode ends.
struct Outcome
{
    // The kind decides which fields count: bytes, ext, dur, w and h serve an output, code serves a
    // native error, and a cancelled outcome reads none of them.
    enum Kind { output, nativeError, cancelled } kind = output;
    QByteArray bytes;          // the output file's bytes
    QString ext = QStringLiteral("mp4");
    // The reply reports these numbers as they stand, whatever the bytes hold, so a case can claim
    // a shorter video without building a different file.
    int dur = 10, w = 1280, h = 720;
    QString code = QStringLiteral("transcode");
};

// The transcoder side of the pipeline: each "transcode" takes the next outcome, writes its
// output into our private folder and records what it was asked and which earlier outputs
// still existed at that moment.
class ScriptedTranscoder
{
public:
    // The handler captures this, so the object has to stay where it was built for as long as the
    // channel can call it.
    explicit ScriptedTranscoder(QList<Outcome> outcomes) : outcomes_(std::move(outcomes))
    {
        channel.on(QStringLiteral("transcode"), [this](const QVariantMap &args) -> QVariant {
            // Recorded before the outcome is chosen, so failed and cancelled attempts count too,
            // and size() - 1 is the index of the current request.
            requests.append(args);
            // This runs before the current attempt writes its own file, so a hit is an earlier
            // output that has not been deleted.
            for (const QString &earlier : std::as_const(outputs))
                if (QFile::exists(earlier))
                    leftBefore.append(earlier);
            // A request beyond the end of the script gets a native error, so an unexpected extra
            // attempt still ends and then shows up in attempts().
            const Outcome o = outcomes_.value(requests.size() - 1, Outcome{Outcome::nativeError});
            if (o.kind == Outcome::cancelled)
                throw HostChannelException(QStringLiteral("cancelled"), std::nullopt);
            if (o.kind == Outcome::nativeError)
                throw HostChannelException(o.code, QStringLiteral("scripted"));
            // The request number keeps the names apart within one transcoder. The prefix must
            // match the pattern in ourVideoTemps(), or a leftover output would go unnoticed.
            const QString path = privateTempDir() + QStringLiteral("/orvane_vout_test_%1.%2").arg(requests.size()).arg(o.ext);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw HostChannelException(QStringLiteral("transcode"), QStringLiteral("cannot write"));
            file.write(o.bytes);
            file.close();
            outputs.append(path);
            return QVariantMap{{QStringLiteral("outputPath"), path}, {QStringLiteral("ext"), o.ext},
                               {QStringLiteral("dur"), o.dur}, {QStringLiteral("w"), o.w}, {QStringLiteral("h"), o.h}};
        });
    }

    // Joins mode and long edge, as in "with_settings@1920", so one list comparison covers the
    // number, the order and the settings of the attempts.
    QStringList attempts() const
    {
        QStringList list;
        for (const QVariantMap &r : requests)
            list.append(r.value(QStringLiteral("attempt")).toString() + QLatin1Char('@')
                        + r.value(QStringLiteral("long_edge")).toString());
        return list;
    }

    fakes::ScriptedHostChannel channel;
    QList<QVariantMap> requests;
    QStringList outputs;
    QStringList leftBefore;

private:
    QList<Outcome> outcomes_;
};

QStringList ourVideoTemps()
{
    return QDir(privateTempDir()).entryList({QStringLiteral("orvane_vin_*"), QStringLiteral("orvane_vout_test_*")},
                                            QDir::Files);
}

// Level 31 gets through the output check, while 42 is refused for its level. A dur below the
// input's length plays an output that was cut short.
Outcome good(int level = 31, int dur = 10) { return {Outcome::output, mp4fx::mp4AvcFile(100, level, 4000), QStringLiteral("mp4"), dur}; }
// Over 5.6 Mbit/s for the whole ten seconds.
Outcome dense() { return {Outcome::output, mp4fx::mp4AvcFile(100, 31, 8000000), QStringLiteral("mp4"), 10}; }
Outcome failed() { return {Outcome::nativeError}; }

// The bracketed results cannot be mistaken for a failure's own message. An exception of another
// type is not caught here and fails the test.
QString failureOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const VideoTranscodeCancelled &) {
        return QStringLiteral("<cancelled>");
    } catch (const Failure &failure) {
        return failure.message();
    }
    return QStringLiteral("<passed>");
}

} // namespace

TEST(PrepareVideoForSend, AttemptsFollowTheRetryRulesAndLeaveNoFileBehind)
{
    // The expected text comes from the check itself, given the same values as good(42). The stage
    // is the 720p one because the second attempt, at 1280, is the one whose refusal is reported.
    const QString levelText = checkTranscodedVideo(mp4fx::mp4AvcFile(100, 42, 4000), 10, QStringLiteral("mp4"),
                                                   1280, 720, 4000, QStringLiteral("transcoded_720p"))
                                  ->text;
    struct Case
    {
        const char *what;
        QList<Outcome> outcomes;
        QStringList attempts;
        QString failure; // empty: a payload
    };
    const QString bitrateAt720 = QStringLiteral("视频码率超出上限（已尝试 720p 仍超过 5.6 Mbps）");
    // The attempts follow from why each one failed. A failed export at 1920 first drops the
    // settings and then the size, while a bit rate or level that is too high drops the size at
    // once and keeps the settings. A timeout, a wrong container and a cancellation end the run
    // after one attempt.
    const QList<Case> cases = {
        {"first passes", {good()}, {QStringLiteral("with_settings@1920")}, {}},
        {"export fails, plain passes",
         {failed(), good()},
         {QStringLiteral("with_settings@1920"), QStringLiteral("plain@1920")},
         {}},
        {"dense at 1920 and at 1280",
         {dense(), dense()},
         {QStringLiteral("with_settings@1920"), QStringLiteral("with_settings@1280")},
         bitrateAt720},
        {"level too high twice",
         {good(42), good(42)},
         {QStringLiteral("with_settings@1920"), QStringLiteral("with_settings@1280")},
         levelText},
        {"every export fails",
         {failed(), failed(), failed(), failed()},
         {QStringLiteral("with_settings@1920"), QStringLiteral("plain@1920"), QStringLiteral("plain@1280")},
         QString::fromUtf16(kVideoProcessFailedText)},
        {"native timeout ends at once",
         {Outcome{Outcome::nativeError, {}, {}, 0, 0, 0, QStringLiteral("timeout")}},
         {QStringLiteral("with_settings@1920")},
         QString::fromUtf16(kVideoProcessTimeoutText)},
        {"not an mp4: no further attempt",
         {Outcome{Outcome::output, mp4fx::mp4AvcFile(100, 31, 4000), QStringLiteral("mov")}},
         {QStringLiteral("with_settings@1920")},
         QStringLiteral("视频须为 MP4")},
        {"cancelled", {Outcome{Outcome::cancelled}}, {QStringLiteral("with_settings@1920")}, QStringLiteral("<cancelled>")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedTranscoder transcoder(c.outcomes);
        // Stays empty when the preparation throws, so a payload from an earlier case cannot be
        // taken for this one's.
        std::optional<VideoSendPayload> payload;
        const QString failure = failureOf([&] {
            payload = runTask(prepareVideoForSend(transcoder.channel, QByteArray(5000, 'v'), 10,
                                                  QStringLiteral("clip.mov"), QString(), QStringLiteral("c1")));
        });
        EXPECT_EQ(transcoder.attempts(), c.attempts);
        EXPECT_EQ(failure, c.failure.isEmpty() ? QStringLiteral("<passed>") : c.failure);
        if (c.failure.isEmpty()) {
            ASSERT_TRUE(payload);
            EXPECT_EQ(payload->name, QStringLiteral("clip.mp4"));
            EXPECT_EQ(payload->ext, QStringLiteral("mp4"));
            EXPECT_EQ(payload->size, payload->bytes.size());
        }
        // An earlier attempt's output is gone before the next one starts; the job goes along.
        EXPECT_TRUE(transcoder.leftBefore.isEmpty()) << transcoder.leftBefore.join(' ').toStdString();
        for (const QVariantMap &r : std::as_const(transcoder.requests))
            EXPECT_EQ(r.value(QStringLiteral("job")).toString(), QStringLiteral("c1"));
        // Checked after failures as well as successes: the temporary files must go whichever way
        // the run ends.
        EXPECT_TRUE(ourVideoTemps().isEmpty()) << ourVideoTemps().join(' ').toStdString();
    }
}

// Covers input given as a path instead of bytes: the transcoder must receive that very path, not a
// copy, and cleaning up must not touch it.
TEST(PrepareVideoForSend, AGivenPathIsUsedInPlaceAndOnlyOurOwnFilesAreDeleted)
{
    QTemporaryDir user;
    const QString own = user.filePath(QStringLiteral("holiday.mp4"));
    QFile file(own);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(3000, 'u'));
    file.close();

    ScriptedTranscoder transcoder({good()});
    const VideoSendPayload payload = runTask(
        prepareVideoForSend(transcoder.channel, QByteArray(), 10, QStringLiteral("holiday.mp4"), own));
    // Has to stop the test on a mismatch, because first() on an empty list is not allowed.
    ASSERT_EQ(transcoder.requests.size(), 1);
    EXPECT_EQ(transcoder.requests.first().value(QStringLiteral("path")).toString(), own);
    EXPECT_FALSE(payload.bytes.isEmpty());
    // The user's own video stays where it was; our output is gone.
    EXPECT_TRUE(QFile::exists(own));
    EXPECT_TRUE(ourVideoTemps().isEmpty());

    // A missing file fails before anything is asked or written.
    ScriptedTranscoder untouched({good()});
    // The script holds a good outcome, so a request sent by mistake would succeed and the expected
    // failure would not appear.
    EXPECT_EQ(failureOf([&] {
                  runTask(prepareVideoForSend(untouched.channel, QByteArray(), 10, QStringLiteral("x.mp4"),
                                              user.filePath(QStringLiteral("gone.mp4"))));
              }),
              QString::fromUtf16(kVideoProcessFailedText));
    EXPECT_TRUE(untouched.requests.isEmpty());
    EXPECT_TRUE(ourVideoTemps().isEmpty());
}

// An encoder stopped at its byte budget still ends well, with a valid but shorter file: over a
// second short of the input, the attempt has no usable file and the next one runs.
TEST(PrepareVideoForSend, AnOutputCutShortIsNoUsableFile)
{
    struct Case
    {
        const char *what;
        QList<Outcome> outcomes;
        QStringList attempts;
        QString failure; // empty: a payload
    };
    // The input lasts 20 s. At 17 s the output is three seconds short and counts as a failed
    // export, so the next attempt is plain@1920 and not a smaller size. At 19 s it is exactly one
    // second short, which is still accepted.
    const QList<Case> cases = {
        {"17 s of 20, then whole",
         {good(31, 17), good(31, 20)},
         {QStringLiteral("with_settings@1920"), QStringLiteral("plain@1920")},
         {}},
        {"19 s of 20 is whole", {good(31, 19)}, {QStringLiteral("with_settings@1920")}, {}},
        {"every attempt cut",
         {good(31, 17), good(31, 17), good(31, 17)},
         {QStringLiteral("with_settings@1920"), QStringLiteral("plain@1920"), QStringLiteral("plain@1280")},
         QString::fromUtf16(kVideoProcessFailedText)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedTranscoder transcoder(c.outcomes);
        std::optional<VideoSendPayload> payload;
        const QString failure = failureOf([&] {
            payload = runTask(prepareVideoForSend(transcoder.channel, QByteArray(5000, 'v'), 20,
                                                  QStringLiteral("clip.mp4"), QString()));
        });
        EXPECT_EQ(transcoder.attempts(), c.attempts);
        EXPECT_EQ(failure, c.failure.isEmpty() ? QStringLiteral("<passed>") : c.failure);
        EXPECT_TRUE(transcoder.leftBefore.isEmpty());
        EXPECT_TRUE(ourVideoTemps().isEmpty()) << ourVideoTemps().join(' ').toStdString();
    }
}

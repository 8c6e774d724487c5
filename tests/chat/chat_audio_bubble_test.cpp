// The voice bubble: its label, wave and width as pure rules, and its playback over a fake
// player on the test's clock, as the painted row shows it.
#include "ui/theme/ovix_theme.h"
#include "chat/rows/chat_audio_playback.h"
#include "chat/rows/chat_audio_wave.h"
#include "chat/rows/chat_row_audio.h"
#include "chat/rows/chat_row_delegate.h"
#include "chat/rows/chat_row_style.h"
#include "core/async/sleep.h"
#include "manual_time.h"
#include "media/voice/voice_file_player.h"
#include "run_task.h"
#include "shot.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Lives apart from the player because the playback owns its players through unique_ptr and may
// destroy them; the test can still read the calls and fire the callbacks through the shared log.
struct FakeVoicePlayerLog
{
    QStringList calls;
    std::function<void()> ended;
    std::function<void(QString)> error;
    int disposed = 0;
};

class FakeVoicePlayer final : public media::VoiceFilePlayer
{
public:
    explicit FakeVoicePlayer(std::shared_ptr<FakeVoicePlayerLog> log) : log_(std::move(log)) {}
    void open(const QString &path) override { log_->calls.append(QStringLiteral("open ") + path); }
    void play() override { log_->calls.append(QStringLiteral("play")); }
    void pause() override { log_->calls.append(QStringLiteral("pause")); }
    void setOnEnded(std::function<void()> callback) override { log_->ended = std::move(callback); }
    void setOnError(std::function<void(QString)> callback) override { log_->error = std::move(callback); }
    // Clears the callbacks but keeps the recorded calls and raises the count, so a test can check
    // the release after the player is gone. Players that share one log also share its callbacks:
    // the last one set wins.
    void dispose() override
    {
        ++log_->disposed;
        log_->ended = {};
        log_->error = {};
    }

private:
    std::shared_ptr<FakeVoicePlayerLog> log_;
};

ChatMessage voiceMessage(const QString &id, std::optional<int> seconds, const QString &status = QStringLiteral("sent"))
{
    ChatMessage m;
    m.clientMsgId = id;
    m.senderAccid = QStringLiteral("ov2");
    m.kind = QStringLiteral("audio");
    m.status = status;
    m.body = QStringLiteral("[语音]");
    ChatMedia media;
    media.url = QStringLiteral("https://cdn.example/") + id + QStringLiteral(".m4a");
    media.ext = QStringLiteral("m4a");
    // No value stands for a clip whose length is unknown, which is not the same as a length of 0
    // for the bubble's width.
    media.dur = seconds;
    m.media = media;
    return m;
}

// Stands for a download that takes one second on the given clock. The pointer is copied into the
// coroutine frame, but the clock it points to has to outlive the wait.
QCoro::Task<media::VoicePlaybackReady> slowLanding(TimerSource *timers)
{
    co_await sleepFor(*timers, std::chrono::seconds(1));
    co_return media::VoicePlaybackReady::ready(QStringLiteral("/cache/late.m4a"));
}

ChatRowItem voiceRow(const ChatMessage &message, bool mine = false)
{
    ChatRowItem row;
    row.identity = QStringLiteral("m:") + message.clientMsgId;
    row.message = shareChatMessage(message);
    row.kind = ChatBodyKind::audio;
    row.mine = mine;
    row.avatarLetter = mine ? QStringLiteral("我") : QStringLiteral("二");
    // Retry and cancel come from the same rules the chat uses and are not set by hand, so the
    // message's status decides which of them the row offers.
    row.canRetry = chatRetryRouteOf(message) != ChatRetryRoute::none;
    row.canCancel = chatMayCancel(message);
    row.canOpenMenu = true;
    return row;
}

TEST(ChatAudioWave, LabelsProgressAndLitArcs)
{
    // The arguments are playing, position in milliseconds and length in seconds. The position is
    // cut to whole seconds, so 1200 reads as 1. An idle clip at 0 shows its length alone, while a
    // paused one keeps its place: 2400 of 5 seconds reads as 2″/5″.
    EXPECT_EQ(chatAudioLabel(false, 0, 5), QStringLiteral("5″"));
    EXPECT_EQ(chatAudioLabel(true, 0, 5), QStringLiteral("0″/5″"));
    EXPECT_EQ(chatAudioLabel(true, 1200, 5), QStringLiteral("1″/5″"));
    EXPECT_EQ(chatAudioLabel(false, 2400, 5), QStringLiteral("2″/5″"));
    EXPECT_EQ(chatAudioLabel(true, 3400, 0), QStringLiteral("3″/0″"));
    // 2400 ms of 5000 ms is 0.48. A position past the end, such as 9000, is held at 1.0, and a
    // length of 0 gives 0.0 instead of a division by zero.
    EXPECT_EQ(chatAudioProgress(2400, 5), 0.48);
    EXPECT_EQ(chatAudioProgress(9000, 5), 1.0);
    EXPECT_EQ(chatAudioProgress(2400, 0), 0.0);

    // A clip that is not playing has phase -1 whatever the pulse value. While it plays the pulse
    // is split in thirds: 0.34 is just past the first one and gives 1, and 1.0 stays in the last
    // phase, 2.
    EXPECT_EQ(AudioWave::phase(false, 0.9), -1);
    EXPECT_EQ(AudioWave::phase(true, 0.0), 0);
    EXPECT_EQ(AudioWave::phase(true, 0.34), 1);
    EXPECT_EQ(AudioWave::phase(true, 1.0), 2);

    struct Case
    {
        int phase;
        double progress;
        QList<bool> lit;
    };
    // With phase -1 the progress decides, as if three times its value were rounded: 0.48 gives
    // 1.44 and one lit arc, 0.666 gives 1.998 and two. From phase 0 on the progress is ignored, so
    // phase 0 lights one arc even at 1.0 and phase 2 lights all three at 0.0.
    const QList<Case> cases = {
        {-1, 0.0, {false, false, false}},  {-1, 0.48, {true, false, false}},
        {-1, 0.666, {true, true, false}}, {-1, 1.0, {true, true, true}},
        {0, 1.0, {true, false, false}},    {2, 0.0, {true, true, true}},
    };
    for (const Case &c : cases) {
        const QList<VoiceArc> arcs = VoiceArcPainter::arcs(c.phase, c.progress);
        ASSERT_EQ(arcs.size(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(arcs[i].lit, c.lit[i]) << "phase " << c.phase << " progress " << c.progress << " arc " << i;
    }
    // The arcs share the centre (0.08 w, h / 2) and grow by 0.24 h in radius.
    const QList<VoiceArc> arcs = VoiceArcPainter::arcs(-1, 0);
    // For the wave of 28 by 18 the centre is at (2.24, 9). The radii run from 0.28 × 18 = 5.04 for
    // the innermost arc to 0.76 × 18 = 13.68 for the outermost, two steps of 0.24 further out; the
    // widths checked are twice that.
    EXPECT_EQ(arcs[0].circle.center(), QPointF(0.08 * 28, 9));
    EXPECT_DOUBLE_EQ(arcs[0].circle.width(), 2 * 0.28 * 18);
    EXPECT_DOUBLE_EQ(arcs[2].circle.width(), 2 * 0.76 * 18);
}

// Joins the playback, a manual clock, scripted landings and fake players. A test toggles a clip,
// moves the clock and reads the result from the laid-out row, so the playback's state and its
// display are checked together.
class ChatAudioBubbleTest : public ::testing::Test
{
protected:
    ChatAudioBubbleTest()
    {
        playback.setLanding([this](ChatMessage message) { return land(std::move(message)); });
        playback.setPlayerFactory([this]() -> std::unique_ptr<media::VoiceFilePlayer> {
            // Counted so that a test can tell a resumed player from a newly made one.
            ++playersMade;
            return std::make_unique<FakeVoicePlayer>(log);
        });
    }

    QCoro::Task<media::VoicePlaybackReady> land(ChatMessage message)
    {
        // One entry for each landing asked for, whether it succeeds or fails; a clip resumed after
        // a pause must add none.
        landings.append(message.clientMsgId);
        // A copy: QCoro moves from what it returns.
        media::VoicePlaybackReady result = landingResult;
        co_return result;
    }

    // Lays the row out anew from the playback's state at this moment, so a block taken before a
    // toggle or a clock step does not follow the change.
    ChatRowBlock body(const ChatMessage &message, double column = 400)
    {
        return chatRowAudioBody(voiceRow(message), 1000, column, style, playback.stateOf(message));
    }
    QString label(const ChatMessage &message)
    {
        return body(message).pieces.textOfKey(QStringLiteral("chatAudioLabel-") + message.clientMsgId);
    }
    // Whether each of the three arcs is drawn in the lit colour.
    QList<bool> litArcs(const ChatMessage &message)
    {
        // The play or pause mark comes first, then the three arcs from the innermost out.
        const ChatRowBlock block = body(message);
        QList<bool> lit;
        // The bound on the size makes a block with too few paths give a shorter list, which fails
        // the comparison instead of reading past the end.
        for (qsizetype i = 1; i < 4 && i < block.pieces.paths.size(); ++i)
            lit.append(block.pieces.paths[i].colour == style.accent);
        return lit;
    }
    void toggle(const ChatMessage &message)
    {
        // Runs the toggle to its end, landing included, then delivers the events it left queued,
        // so the checks that follow see a settled state.
        runTask(playback.toggle(message));
        QCoreApplication::processEvents();
    }

    ChatRowStyle style = ChatRowStyle::of(ovixSnowTheme());
    // Has to be declared before playback, which takes the clock in its initialiser and needs it
    // for as long as it lives.
    ManualTime time;
    ChatAudioPlayback playback{{}, {}, time};
    std::shared_ptr<FakeVoicePlayerLog> log = std::make_shared<FakeVoicePlayerLog>();
    media::VoicePlaybackReady landingResult = media::VoicePlaybackReady::ready(QStringLiteral("/cache/voice-a.m4a"));
    QStringList landings;
    int playersMade = 0;
};

TEST_F(ChatAudioBubbleTest, CountsUpWhilePlayingKeepsThePlaceWhenPausedAndResetsAtTheEnd)
{
    const ChatMessage clip = voiceMessage(QStringLiteral("a1"), 5);
    EXPECT_EQ(label(clip), QStringLiteral("5″"));
    toggle(clip);
    EXPECT_EQ(log->calls, (QStringList{QStringLiteral("open /cache/voice-a.m4a"), QStringLiteral("play")}));
    EXPECT_TRUE(playback.stateOf(clip).playing);
    EXPECT_EQ(label(clip), QStringLiteral("0″/5″"));
    time.advance(std::chrono::milliseconds(1200));
    EXPECT_EQ(label(clip), QStringLiteral("1″/5″"));
    // Playing, the wave pulses through its phases, whatever the progress.
    EXPECT_EQ(playback.stateOf(clip).wavePhase, 1);

    time.advance(std::chrono::milliseconds(1200));
    // Pauses at 2400 ms in all. The ten seconds that follow must not count, so the label stays at
    // 2″/5″ and a progress of 0.48 leaves one arc lit.
    toggle(clip);
    EXPECT_FALSE(playback.stateOf(clip).playing);
    EXPECT_EQ(log->calls.last(), QStringLiteral("pause"));
    time.advance(std::chrono::seconds(10));
    EXPECT_EQ(label(clip), QStringLiteral("2″/5″"));
    EXPECT_EQ(litArcs(clip), (QList<bool>{true, false, false}));

    // The same player goes on; the clock ends the clip at its length.
    toggle(clip);
    EXPECT_EQ(playersMade, 1);
    EXPECT_EQ(landings.size(), 1);
    // Together with the 2400 ms from before the pause this makes exactly 5000 ms. The clip ends by
    // the clock alone, as the fake player never reports its end here.
    time.advance(std::chrono::milliseconds(2600));
    EXPECT_FALSE(playback.stateOf(clip).playing);
    EXPECT_EQ(label(clip), QStringLiteral("5″"));
    EXPECT_EQ(litArcs(clip), (QList<bool>{false, false, false}));
}

TEST_F(ChatAudioBubbleTest, AClipWithoutALengthEndsOnlyByItsPlayer)
{
    const ChatMessage clip = voiceMessage(QStringLiteral("a2"), std::nullopt);
    toggle(clip);
    // With no length the clock has no end to reach, so the clip goes on playing and the label
    // counts against 0.
    time.advance(std::chrono::milliseconds(3400));
    EXPECT_TRUE(playback.stateOf(clip).playing);
    EXPECT_EQ(label(clip), QStringLiteral("3″/0″"));
    // Asserted first because calling an empty std::function throws.
    ASSERT_TRUE(log->ended);
    log->ended();
    EXPECT_FALSE(playback.stateOf(clip).playing);
    EXPECT_EQ(label(clip), QStringLiteral("0″"));
}

TEST_F(ChatAudioBubbleTest, PendingAndFailedBubblesIgnoreClicksAndShowTheirBarOrFailureLine)
{
    for (const QString &status : {QStringLiteral("pending"), QStringLiteral("failed")}) {
        ChatMessage clip = voiceMessage(QStringLiteral("p-") + status, 5, status);
        // Set for both statuses, so a missing progress bar on the failed clip is due to its status
        // and not to a missing value.
        clip.uploadProgress = 0.4;
        const ChatRowBlock block = body(clip);
        const ChatRowHit *play = block.pieces.hitOfKey(QStringLiteral("chatAvPlay-") + clip.clientMsgId);
        ASSERT_TRUE(play);
        EXPECT_FALSE(play->enabled) << status.toStdString();
        // Toggles the playback directly, past the disabled hit area, to show that the playback
        // refuses such clips by itself: no landing is asked for and no player is made.
        toggle(clip);
        EXPECT_FALSE(playback.stateOf(clip).busy);
        const bool pending = status == QLatin1String("pending");
        EXPECT_EQ(block.pieces.hitOfKey(QStringLiteral("chatUploadProgress-") + clip.clientMsgId) != nullptr, pending);
        EXPECT_EQ(block.pieces.hitOfKey(QStringLiteral("chatUploadCancel-") + clip.clientMsgId) != nullptr, pending);
        const ChatRowHit *retry = block.pieces.hitOfKey(QStringLiteral("chatMediaRetry-") + clip.clientMsgId);
        EXPECT_EQ(retry != nullptr, !pending);
    }
    EXPECT_TRUE(landings.isEmpty());
    EXPECT_EQ(playersMade, 0);

    // Without a cancel action the bar stands alone.
    ChatMessage pending = voiceMessage(QStringLiteral("p3"), 5, QStringLiteral("pending"));
    ChatRowItem row = voiceRow(pending);
    row.canCancel = false;
    const ChatRowBlock bare = chatRowAudioBody(row, 1000, 400, style, {});
    EXPECT_TRUE(bare.pieces.hitOfKey(QStringLiteral("chatUploadProgress-p3")));
    EXPECT_FALSE(bare.pieces.hitOfKey(QStringLiteral("chatUploadCancel-p3")));
}

TEST_F(ChatAudioBubbleTest, TheBubbleGrowsWithTheClipAndItsRowShrinksToFit)
{
    struct Case
    {
        double column;
        std::optional<int> seconds;
        double width;
    };
    // The width grows in a straight line from 12% to 60% of the column over 60 seconds. In a
    // column of 400 that is 48 to 240, so 10 seconds give 48 + 192 × 10 / 60 = 80, and 90 seconds
    // stay at 240. A clip without a length gets the minimum, 60 in a column of 500.
    for (const Case &c : QList<Case>{{400, 10, 80}, {400, 0, 48}, {400, 60, 240}, {400, 90, 240}, {500, std::nullopt, 60}}) {
        const ChatMessage clip = voiceMessage(QStringLiteral("w"), c.seconds);
        const ChatRowBlock block = body(clip, c.column);
        const ChatRowHit *box = block.pieces.hitOfKey(QStringLiteral("chatAudioWidth-w"));
        ASSERT_TRUE(box);
        EXPECT_DOUBLE_EQ(box->rect.width(), c.width) << c.column << " " << c.seconds.value_or(-1);
        EXPECT_DOUBLE_EQ(box->rect.height(), 24);
        // The wave ends at the bubble's right edge, scaled with the 168-pixel row.
        const ChatRowHit *wave = block.pieces.hitOfKey(QStringLiteral("chatAudioWave-w"));
        ASSERT_TRUE(wave);
        EXPECT_DOUBLE_EQ(wave->rect.right(), c.width);
        // An 80-pixel bubble scales the wave to 28 × 80 / 168, about 13.3 pixels; at 168 and above
        // it keeps its full 28.
        EXPECT_DOUBLE_EQ(wave->rect.width(), 28 * std::min(1.0, c.width / 168));
    }
}

TEST_F(ChatAudioBubbleTest, ALandingFailureShowsItsReasonAndRetryLandsAgain)
{
    const ChatMessage clip = voiceMessage(QStringLiteral("e1"), 5);
    // The raw reason is not shown: a 404 is turned into the not-found text. The landing fails
    // before a player is needed, so none is made.
    landingResult = media::VoicePlaybackReady::failed(QStringLiteral("HTTP 404"));
    toggle(clip);
    EXPECT_EQ(playback.stateOf(clip).playError, media::kVoiceNotFoundText);
    const ChatRowBlock block = body(clip);
    const ChatRowHit *retry = block.pieces.hitOfKey(QStringLiteral("chatAudioRetry-e1"));
    ASSERT_TRUE(retry);
    EXPECT_TRUE(retry->enabled);
    EXPECT_EQ(playersMade, 0);

    landingResult = media::VoicePlaybackReady::ready(QStringLiteral("/cache/voice-e1.m4a"));
    // The same toggle serves as the retry: it lands the clip a second time, clears the old error
    // and starts playing.
    toggle(clip);
    EXPECT_EQ(landings.size(), 2);
    EXPECT_FALSE(playback.stateOf(clip).playError);
    EXPECT_TRUE(playback.stateOf(clip).playing);

    // The player's own failure stops the clip and lets the next tap land it afresh.
    ASSERT_TRUE(log->error);
    // Reports a failure without a text of its own, for which the general playback error is shown.
    log->error(QString());
    QCoreApplication::processEvents();
    EXPECT_FALSE(playback.stateOf(clip).playing);
    EXPECT_EQ(playback.stateOf(clip).playError, media::kVoicePlayFailedText);
    EXPECT_EQ(log->disposed, 1);
    // The failed player was disposed, so this tap needs both a third landing and a second player;
    // a paused clip would have reused what it had.
    toggle(clip);
    EXPECT_EQ(landings.size(), 3);
    EXPECT_EQ(playersMade, 2);
}

TEST_F(ChatAudioBubbleTest, BubblesPlayEachOnTheirOwnAndOnlyThePlayingOneChanges)
{
    const ChatMessage a = voiceMessage(QStringLiteral("a"), 5);
    const ChatMessage b = voiceMessage(QStringLiteral("b"), 5);
    toggle(a);
    toggle(b);
    EXPECT_TRUE(playback.stateOf(a).playing);
    EXPECT_TRUE(playback.stateOf(b).playing);
    // Pauses b and leaves a playing, so the clock has only one clip to move.
    toggle(b);
    QStringList changed;
    // Connected after the toggles so that their own change signals are not recorded; what arrives
    // from here on comes from the clock step.
    QObject::connect(&playback, &ChatAudioPlayback::changed, [&changed](const QString &id) { changed.append(id); });
    time.advance(std::chrono::milliseconds(600));
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_FALSE(changed.contains(QStringLiteral("b")));
}

TEST_F(ChatAudioBubbleTest, DisposingWhileAClipPlaysOrLandsReleasesThePlayerAndDropsLaterResults)
{
    const ChatMessage clip = voiceMessage(QStringLiteral("d1"), 5);
    toggle(clip);
    playback.dispose();
    EXPECT_EQ(log->disposed, 1);
    // Passes the clip's 5 seconds, so a timer left running after dispose() would have fired by
    // now.
    time.advance(std::chrono::seconds(6));
    EXPECT_FALSE(playback.stateOf(clip).playing);

    // A store that goes while a landing is on its way.
    ManualTime slow;
    // Has its own clock, declared before it, so the landing still waiting on that clock can finish
    // after the store is gone.
    auto store = std::make_unique<ChatAudioPlayback>(
        [&slow](ChatMessage) { return slowLanding(&slow); },
        [this]() -> std::unique_ptr<media::VoiceFilePlayer> {
            ++playersMade;
            return std::make_unique<FakeVoicePlayer>(log);
        },
        slow);
    // Starts the toggle without waiting for it; it is suspended in the landing when the store is
    // destroyed on the next line. Two seconds on the clock then pass the one-second landing, and
    // the toggle must run to its end without touching the store or making a player.
    Started<void> started(store->toggle(clip));
    store.reset();
    slow.advance(std::chrono::seconds(2));
    EXPECT_TRUE(started.waitDone());
    // The first store's one player; the gone store made none.
    EXPECT_EQ(playersMade, 1);
}

// Idle, playing and failed voice rows, painted as the list paints them.
TEST_F(ChatAudioBubbleTest, PaintsIdlePlayingAndFailedRows)
{
    const ChatMessage idle = voiceMessage(QStringLiteral("s1"), 12);
    ChatMessage playing = voiceMessage(QStringLiteral("s2"), 5);
    playing.senderAccid = QStringLiteral("ov1");
    const ChatMessage failed = voiceMessage(QStringLiteral("s3"), 8, QStringLiteral("failed"));
    ChatMessage pending = voiceMessage(QStringLiteral("s4"), 3, QStringLiteral("pending"));
    pending.uploadProgress = 0.6;
    // Only this clip is started; 1200 ms on the clock bring it to the label 1″/5″ checked at the
    // end.
    toggle(playing);
    time.advance(std::chrono::milliseconds(1200));

    const int width = 420;
    QList<std::shared_ptr<const ChatRowLayout>> layouts;
    layouts.append(layoutChatRow(voiceRow(idle), width, style, playback.stateOf(idle)));
    layouts.append(layoutChatRow(voiceRow(playing, true), width, style, playback.stateOf(playing)));
    layouts.append(layoutChatRow(voiceRow(failed, true), width, style, {}));
    layouts.append(layoutChatRow(voiceRow(pending, true), width, style, {}));
    double height = 0;
    // Adds up each row with its gap of 8 exactly as the painting loop moves y, so the rows fit the
    // image. The cast to int loses less than a pixel, which falls within the last gap.
    for (const auto &layout : layouts)
        height += layout->height + 8;
    QImage image(width, int(height), QImage::Format_ARGB32_Premultiplied);
    image.fill(style.surface);
    QPainter painter(&image);
    double y = 0;
    for (const auto &layout : layouts) {
        paintChatRow(painter, *layout, QPointF(0, y));
        y += layout->height + 8;
    }
    // Finishes the painting before the image is saved and examined.
    painter.end();
    keepShot(image, QStringLiteral("chat_audio_rows.png"));
    EXPECT_TRUE(showsContent(image, image.size()));
    EXPECT_EQ(layouts[1]->textOfKey(QStringLiteral("chatAudioLabel-s2")), QStringLiteral("1″/5″"));
    EXPECT_TRUE(layouts[2]->hitOfKey(QStringLiteral("chatMediaRetry-s3")));
}

} // namespace
} // namespace orvane::test

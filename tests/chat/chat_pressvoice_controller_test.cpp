/*
 * Tests the press-to-talk controller without widgets, from start and zone moves to release,
 * cancel, the sixty-second limit and the kept clips. The fixture binds it to a fake recorder and
 * to callbacks that log into members, and its ManualTime stands for recording length and
 * transcription delay alike. After the clock is advanced, settle() or waitDone() must run the
 * queued resumptions before results are checked. Where a test has to act during a transcription,
 * it wraps release() in Started instead of waiting for it. File checks read the path while the
 * clip still exists, then look for it on disk.
 */
#include "chat/pressvoice/pressvoice_start_prompt.h"
#include "chat_pressvoice_support.h"

#include "core/async/sleep.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

// A transcriber that answers when the manual clock has moved by delay. The text is taken by value
// so that the coroutine owns it across the sleep, while time is a reference and has to outlive the
// task.
QCoro::Task<std::optional<QString>> answerAfter(ManualTime &time, std::chrono::milliseconds delay, QString text)
{
    co_await sleepFor(time, delay);
    co_return text;
}

class PressvoiceControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        recorder = std::make_shared<FakePressvoiceRecorder>(time);
        controller.attach(binding());
    }

    // Builds a fresh binding on each call, all logging into the same members. Tests use it again
    // to bind a second controller or to change one field.
    PressvoiceBinding binding()
    {
        PressvoiceBinding b;
        b.recorder = recorder;
        b.send = [this](PressvoiceClip clip) -> QCoro::Task<void> {
            sent.append(clip);
            co_return;
        };
        // Looks up the transcriber member when called and not when bound, so a test can replace it
        // after SetUp has attached the binding.
        b.transcribe = [this](PressvoiceClip) -> QCoro::Task<std::optional<QString>> {
            return transcriber();
        };
        b.replaceComposerText = [this](const QString &text) { composer = text; };
        b.transcribed = [this](const QString &text) { transcribed.append(text); };
        b.notice = [this](const QString &text) { notices.append(text); };
        b.startFailed = [this](RecordStartFailure failure) { failures.append(failure); };
        return b;
    }

    // Lets queued resumptions (sleeps on the manual timers) run.
    static void settle()
    {
        // More than one round, as a coroutine resumed in one round may queue work for the next.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Leaves the recording running, so the caller decides how it ends. The zone is set before the
    // clock moves, which means that any limit reached on the way already applies to that zone.
    void hold(std::chrono::milliseconds length, std::optional<PressvoiceZone> zone = std::nullopt)
    {
        controller.start();
        if (zone)
            controller.moveTo(*zone);
        time.advance(length);
        settle();
    }

    // Declared before the controller and the recorder, which are both built on it.
    ManualTime time;
    std::shared_ptr<FakePressvoiceRecorder> recorder;
    PressvoiceController controller{time};
    // By default no text comes back, so a transcribe release keeps the clip. The inner lambda
    // captures nothing, so the coroutine depends on no closure that would be gone after the call.
    std::function<QCoro::Task<std::optional<QString>>()> transcriber = [] {
        return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
    };
    QList<PressvoiceClip> sent;
    QStringList notices;
    QStringList transcribed;
    // Starts with a draft, so that a test can tell text left alone from text replaced.
    QString composer = QStringLiteral("草稿");
    QList<RecordStartFailure> failures;
};

TEST(PressvoiceZones, ThresholdAndZones)
{
    // 320 and 560 give 0.18 of the width: 57.6 and 100.8. For 1000 that would be 180, held down to
    // 120; for 200 it would be 36, raised to 56.
    struct Case { double width, threshold; };
    for (const Case c : {Case{320, 57.6}, Case{1000, 120}, Case{200, 56}, Case{560, 100.8}})
        EXPECT_DOUBLE_EQ(pressvoiceZoneThreshold(c.width), c.threshold) << c.width;

    struct ZoneCase { bool transcribe; double dx; PressvoiceZone zone; };
    const double t = pressvoiceZoneThreshold(320);
    // The threshold itself belongs to the outer zone. At width 320 it is 57.6: -57.6 cancels and
    // -57.5 still sends; 57.6 transcribes and 57.5 sends. With no transcriber, 57.6 sends as well.
    for (const ZoneCase c : {ZoneCase{true, -t, PressvoiceZone::cancel}, ZoneCase{true, -t + 0.1, PressvoiceZone::send},
                             ZoneCase{true, t, PressvoiceZone::transcribe}, ZoneCase{false, t, PressvoiceZone::send},
                             ZoneCase{true, t - 0.1, PressvoiceZone::send}})
        EXPECT_EQ(pressvoiceZoneFor(c.transcribe, c.dx, 320), c.zone) << c.dx;
}

TEST_F(PressvoiceControllerTest, AClipUnderOneSecondIsTooShortAndNothingIsSent)
{
    // One millisecond under the minimum. The 1000 ms hold further down is the shortest clip that
    // is sent.
    hold(999ms);
    // Read before the release, while the recorder still has a running file.
    const QString path = recorder->runningPath();
    runTask(controller.release());
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(notices, QStringList{QStringLiteral("说话时间太短")});
    EXPECT_FALSE(QFile::exists(path)) << "the short clip's file is deleted";
    EXPECT_EQ(controller.state(), PressvoiceState::idle);

    // The same controller records again, so a clip that was too short leaves nothing behind to
    // block the next one.
    hold(1000ms);
    runTask(controller.release());
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].milliseconds, 1000);
}

TEST_F(PressvoiceControllerTest, SixtySecondsSendOnceAndTheLaterReleaseDoesNothing)
{
    controller.start();
    // Stops a second short of the limit to show that nothing is sent early; the next second alone
    // sends the clip, with no release.
    time.advance(59s);
    settle();
    EXPECT_EQ(controller.elapsed(), 59s);
    EXPECT_TRUE(sent.isEmpty());
    time.advance(1s);
    settle();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].milliseconds, 60000);
    EXPECT_EQ(notices, QStringList{QStringLiteral("已达60秒")});
    EXPECT_EQ(controller.state(), PressvoiceState::idle);

    // The finger comes up after the limit has already ended the recording. The recorder must not
    // be stopped again, nor the clip sent twice.
    runTask(controller.release());
    EXPECT_EQ(sent.size(), 1);
    EXPECT_EQ(recorder->stops, 1);
}

TEST_F(PressvoiceControllerTest, SixtySecondsInTheCancelZoneCancel)
{
    controller.start();
    const QString path = recorder->runningPath();
    controller.moveTo(PressvoiceZone::cancel);
    EXPECT_EQ(controller.state(), PressvoiceState::cancelZone);
    // Reaching the limit does what a release in the current zone would do. In the cancel zone that
    // means deleting the file, without the notice about sixty seconds.
    time.advance(60s);
    settle();
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(recorder->cancels, 1);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(controller.state(), PressvoiceState::idle);
}

TEST_F(PressvoiceControllerTest, ATranscriptionPastThirtySecondsKeepsTheClipAndDropsTheLateText)
{
    // The answer comes one second after the 30 s limit, so the timeout and the late text are seen
    // apart.
    transcriber = [this] { return answerAfter(time, 31s, QStringLiteral("你好")); };
    hold(3s, PressvoiceZone::transcribe);
    EXPECT_EQ(controller.state(), PressvoiceState::transcribeZone);
    // Started begins the release without waiting for it. Waiting here would block, since the clock
    // that ends the transcription is moved further down.
    Started releasing(controller.release());
    EXPECT_EQ(controller.state(), PressvoiceState::transcribing);

    time.advance(30s);
    settle();
    ASSERT_TRUE(releasing.waitDone(1s));
    EXPECT_EQ(notices, QStringList{QStringLiteral("转文字超时，语音已保留")});
    ASSERT_EQ(controller.pending().size(), 1);
    EXPECT_TRUE(QFile::exists(controller.pending()[0].path));
    EXPECT_EQ(controller.state(), PressvoiceState::idle);

    // Now 31 s have passed and the transcriber does answer. The clip was already kept at 30 s, so
    // the text must be dropped and the clip not listed again.
    time.advance(1s);
    settle();
    EXPECT_EQ(composer, QStringLiteral("草稿")) << "the late text never reaches the composer";
    EXPECT_TRUE(transcribed.isEmpty());
    EXPECT_EQ(controller.pending().size(), 1);
}

TEST_F(PressvoiceControllerTest, TextThatArrivesInTimeReplacesTheComposerText)
{
    // The spaces around the text are there to be trimmed: the composer and the transcribed
    // callback both get it without them.
    transcriber = [this] { return answerAfter(time, 2s, QStringLiteral("  你好  ")); };
    hold(3s, PressvoiceZone::transcribe);
    const QString path = recorder->runningPath();
    Started releasing(controller.release());
    time.advance(2s);
    ASSERT_TRUE(releasing.waitDone(1s));
    EXPECT_EQ(composer, QStringLiteral("你好"));
    EXPECT_EQ(transcribed, QStringList{QStringLiteral("你好")});
    // Once its text has been delivered the clip has no further use, so its file goes and it isn't
    // listed as kept.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(controller.pending().isEmpty());
}

TEST_F(PressvoiceControllerTest, CancelWhileTranscribingDeletesTheClip)
{
    transcriber = [this] { return answerAfter(time, 10s, QStringLiteral("你好")); };
    hold(3s, PressvoiceZone::transcribe);
    const QString path = recorder->runningPath();
    Started releasing(controller.release());
    ASSERT_EQ(controller.state(), PressvoiceState::transcribing);
    // Cancels while the release task is suspended in the transcriber. The file is deleted at once,
    // without waiting for the answer.
    runTask(controller.cancel());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(controller.state(), PressvoiceState::idle);

    // Lets the answer arrive after the cancel. The suspended release must still finish, and
    // without changing the draft, keeping a clip or giving a notice.
    time.advance(10s);
    ASSERT_TRUE(releasing.waitDone(1s));
    EXPECT_EQ(composer, QStringLiteral("草稿"));
    EXPECT_TRUE(controller.pending().isEmpty());
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(PressvoiceControllerTest, KeptClipsAreListedOldestFirstAndDisposeDeletesThem)
{
    // Text of nothing but spaces counts as a failed transcription, the same as no text, and keeps
    // the clip.
    transcriber = [] { return []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("  "); }(); };
    hold(2s, PressvoiceZone::transcribe);
    runTask(controller.release());
    hold(3s, PressvoiceZone::transcribe);
    runTask(controller.release());
    EXPECT_EQ(notices, QStringList({QStringLiteral("转文字失败，语音已保留"), QStringLiteral("转文字失败，语音已保留")}));
    // A copy, because dispose() empties the controller's own list and the paths are needed
    // afterwards.
    const QList<PressvoiceClip> kept = controller.pending();
    // The two lengths differ so that the order can be checked: 2000 ms was recorded first and
    // comes first.
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].milliseconds, 2000);
    EXPECT_EQ(kept[1].milliseconds, 3000);
    for (const PressvoiceClip &clip : kept)
        EXPECT_TRUE(QFile::exists(clip.path));

    // Kept clips live no longer than their controller's use: disposing deletes their files as well
    // as the list.
    controller.dispose();
    for (const PressvoiceClip &clip : kept)
        EXPECT_FALSE(QFile::exists(clip.path));
    EXPECT_TRUE(controller.pending().isEmpty());
}

TEST_F(PressvoiceControllerTest, SendingAKeptClipLeavesTheOther)
{
    // The default transcriber gives no text, so both holds end as kept clips.
    hold(2s, PressvoiceZone::transcribe);
    runTask(controller.release());
    hold(3s, PressvoiceZone::transcribe);
    runTask(controller.release());
    const QList<PressvoiceClip> kept = controller.pending();
    ASSERT_EQ(kept.size(), 2);
    // Sending takes the clip out of the list; the other one keeps its place and, until it is
    // discarded, its file.
    runTask(controller.sendPending(kept[0]));
    EXPECT_EQ(sent, QList<PressvoiceClip>{kept[0]});
    EXPECT_EQ(controller.pending(), QList<PressvoiceClip>{kept[1]});
    runTask(controller.discardPending(kept[1]));
    EXPECT_FALSE(QFile::exists(kept[1].path));
    EXPECT_TRUE(controller.pending().isEmpty());
}

// A recorder that does not start sends the controller back to idle and hands on its cause, and
// the prompt names that cause: only a refusal by the system asks for the permission.
TEST_F(PressvoiceControllerTest, AStartThatFailsGoesBackToIdleAndThePromptNamesItsCause)
{
    struct Case
    {
        RecordStartFailure failure;
        const char *key;
        QString message;
        bool offersSettings;
        QString dismiss;
    };
    const Case cases[] = {
        {RecordStartFailure::noInputDevice, "micMissing", QStringLiteral("没有找到麦克风"), false, QStringLiteral("知道了")},
        {RecordStartFailure::audioSystemUnavailable, "micNoAudioSystem", QStringLiteral("音频系统不可用"), false,
         QStringLiteral("知道了")},
        {RecordStartFailure::refused, "micDenied", QStringLiteral("需要麦克风权限"), true, QStringLiteral("知道了")},
        {RecordStartFailure::other, "micUnavailable", QStringLiteral("无法使用麦克风"), false, QStringLiteral("知道了")},
    };
    // Collects the advice of every cause. A set drops duplicates, so four entries at the end mean
    // that no two causes share their text.
    QSet<QString> details;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // Emptied each round, so that the check below sees exactly one failure, that of this
        // round.
        failures.clear();
        recorder->failStart = c.failure;
        runTask(controller.start());
        EXPECT_EQ(controller.state(), PressvoiceState::idle);
        EXPECT_FALSE(controller.capturing());
        ASSERT_EQ(failures, QList<RecordStartFailure>{c.failure});
        EXPECT_TRUE(notices.isEmpty()) << "the prompt says it, not a snack";

        const GoSettingsPromptUse prompt = pressvoiceStartPrompt(failures.front());
        EXPECT_EQ(prompt.key, QString::fromLatin1(c.key));
        EXPECT_EQ(prompt.message, c.message);
        EXPECT_EQ(prompt.offersSettings, c.offersSettings);
        EXPECT_EQ(prompt.dismissAlone, c.dismiss);
        EXPECT_FALSE(prompt.detail.trimmed().isEmpty()) << "every cause says what to do";
        details.insert(prompt.detail);
        if (c.failure != RecordStartFailure::refused)
            EXPECT_NE(prompt.message, QStringLiteral("需要麦克风权限"));
    }
    EXPECT_EQ(details.size(), 4) << "each cause its own advice";
    // The recorder was asked anew for each cause: a failed start doesn't keep later ones from
    // being tried.
    EXPECT_EQ(recorder->starts, 4);

    // Once the recorder starts again the next hold records; with no recorder at all the cause
    // is none of the known ones.
    recorder->failStart.reset();
    runTask(controller.start());
    EXPECT_EQ(controller.state(), PressvoiceState::recording);
    EXPECT_TRUE(controller.capturing());
    // Ends the recording before another binding is attached.
    runTask(controller.cancel());
    failures.clear();
    PressvoiceBinding unbound = binding();
    // Drops the binding's share of the recorder; the fixture keeps its own. The controller must
    // then report a failure by itself, as there is nothing to ask for a cause.
    unbound.recorder.reset();
    controller.attach(unbound);
    runTask(controller.start());
    EXPECT_EQ(failures, QList<RecordStartFailure>{RecordStartFailure::other});
}

TEST_F(PressvoiceControllerTest, MovingWhileIdleOrTranscribingChangesNothing)
{
    controller.moveTo(PressvoiceZone::cancel);
    EXPECT_EQ(controller.state(), PressvoiceState::idle);
    transcriber = [this] { return answerAfter(time, 5s, QStringLiteral("好")); };
    hold(2s, PressvoiceZone::transcribe);
    Started releasing(controller.release());
    // The recording is over and its clip is being transcribed. A move into the cancel zone now
    // must not cancel it.
    controller.moveTo(PressvoiceZone::cancel);
    EXPECT_EQ(controller.state(), PressvoiceState::transcribing);
    // Lets the transcription end, so that the release task is done before the fixture is torn
    // down.
    time.advance(5s);
    ASSERT_TRUE(releasing.waitDone(1s));
}

TEST_F(PressvoiceControllerTest, DestroyedWhileRecordingCancelsAndDeletesTheFile)
{
    // A controller of its own, since the fixture's can't be destroyed inside a test. It shares the
    // fixture's recorder, whose cancel count stays readable afterwards.
    auto owned = std::make_unique<PressvoiceController>(time);
    owned->attach(binding());
    owned->start();
    const QString path = recorder->runningPath();
    ASSERT_TRUE(QFile::exists(path));
    // No release and no cancel comes first: the destructor alone has to stop the recorder and get
    // rid of the file.
    owned.reset();
    settle();
    EXPECT_EQ(recorder->cancels, 1);
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
} // namespace orvane::test

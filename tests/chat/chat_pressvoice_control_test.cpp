/*
 * Drives the hold-to-talk control of a desktop composer with mouse events and checks what the user
 * would see: the overlay, its zones, the kept clips and the prompt after a failed start. VoicePage
 * wires a fake recorder, the controller and the composer together, and its callbacks collect clips
 * and notices for the tests to read. Recording time comes from a ManualTime that the tests
 * advance, while animations are waited for with spinUntil. A page must be put in voice mode before
 * its button can be pressed, and settle() must run before checking that a widget has gone. The
 * last test checks the wave's numbers without a page.
 */
#include "chat_pressvoice_support.h"

#include "chat/composer/dsk_composer.h"
#include "chat/pressvoice/pressvoice.h"
#include "chat/pressvoice/pressvoice_overlay.h"
#include "chat/pressvoice/pressvoice_overlay_parts.h"
#include "chat/pressvoice/pressvoice_start_prompt.h"
#include "chat/pressvoice/pressvoice_wave.h"
#include "run_task.h"
#include "shot.h"
#include "shot_font.h"
#include "ui/kit/go_settings_prompt.h"
#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"
#include "ui/theme/app_colors.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

// A stand-in for the chat page: it owns the controller and shows a desktop composer in voice
// mode, as the page does.
struct VoicePage
{
    // Passing false for withTranscribe leaves the transcribe callback empty, which is how the
    // control learns that it has no text zone to offer.
    explicit VoicePage(ManualTime &time, bool withTranscribe = true)
        : recorder(std::make_shared<FakePressvoiceRecorder>(time))
    {
        window->resize(1200, 720);
        // Parented to the window, so that destroying the window destroys the controller as well.
        // The test of a page closed while recording depends on this.
        controller = new PressvoiceController(time, window.get());
        auto *column = new QVBoxLayout(window.get());
        column->addStretch(1);
        composer = new DskChatComposer(SkinPalette::snow(), time, time, window.get());
        column->addWidget(composer);
        DskComposerInputs inputs;
        PressvoiceSettings voice;
        voice.recorder = recorder;
        voice.controller = controller;
        voice.desktop = true;
        voice.send = [this](PressvoiceClip clip) -> QCoro::Task<void> {
            sent.append(clip);
            co_return;
        };
        if (withTranscribe) {
            // Answers at once without text, so a clip released in the transcribe zone ends up
            // among the kept ones.
            voice.transcribe = [](PressvoiceClip) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        }
        voice.notice = [this](const QString &text) { notices.append(text); };
        voice.startFailed = [this](RecordStartFailure) { ++denied; };
        inputs.voice = voice;
        composer->setInputs(inputs);
        window->show();
    }

    // Null outside voice mode, as switching the mode creates and removes the control. Look it up
    // again after a switch rather than keeping the pointer.
    Pressvoice *control() const { return composer->holdToTalk(); }
    QWidget *button() const { return control() ? control()->button() : nullptr; }
    // Null while nothing is being recorded, so tests use it to see whether the overlay is up.
    PressvoiceOverlay *overlay() const { return window->findChild<PressvoiceOverlay *>(QStringLiteral("pressvoiceOverlay")); }
    PressvoicePill *pill(const QString &key) const
    {
        const auto *shown = overlay();
        // The pill has no meta-object of its own: found by its name, then by its type.
        return shown ? dynamic_cast<PressvoicePill *>(shown->findChild<QWidget *>(key)) : nullptr;
    }
    // In the button's own coordinates. It dereferences the button, so voice mode must be on.
    QPoint centre() const { return button()->rect().center(); }
    // Places the pointer dx from the button's centre, not from where it last was: moveBy(-200)
    // followed by moveBy(0) is back at the start. The event names no button as its cause but the
    // left one as held, which makes it a drag. sendEvent delivers it before returning, so the
    // state can be checked on the next line.
    void moveBy(int dx)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(centre() + QPoint(dx, 0)), button()->mapToGlobal(QPointF(centre() + QPoint(dx, 0))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(button(), &move);
    }

    // Declared first because the constructor body hangs the controller and the composer on it.
    // Both are raw pointers to objects the window owns, so they dangle after window.reset(); the
    // recorder and the lists stay readable.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    std::shared_ptr<FakePressvoiceRecorder> recorder;
    PressvoiceController *controller;
    DskChatComposer *composer;
    QList<PressvoiceClip> sent;
    QStringList notices;
    int denied = 0;
};

// Runs several rounds because one resumed coroutine may queue the next. Deferred deletes are sent
// explicitly, as processEvents doesn't deliver them when no event loop is running; without that,
// findChild would still find widgets already given up with deleteLater.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(PressvoiceComposer, TheVoiceToolSwapsTheFieldForTheHoldToTalkControlAndBack)
{
    ManualTime time;
    VoicePage page(time);
    auto *voice = page.composer->findChild<QAbstractButton *>(QStringLiteral("dskComposerVoice"));
    ASSERT_NE(voice, nullptr);
    EXPECT_TRUE(voice->isVisible());
    EXPECT_EQ(voice->toolTip(), QStringLiteral("语音"));
    EXPECT_EQ(page.control(), nullptr);

    QTest::mouseClick(voice, Qt::LeftButton);
    ASSERT_NE(page.control(), nullptr);
    EXPECT_FALSE(page.composer->field()->isVisible());
    auto *hold = page.window->findChild<QWidget *>(QStringLiteral("chatHoldToTalk"));
    ASSERT_NE(hold, nullptr);
    EXPECT_TRUE(hold->isVisible());
    EXPECT_EQ(hold->accessibleName(), QStringLiteral("按住 说话"));

    QTest::mouseClick(voice, Qt::LeftButton);
    EXPECT_EQ(page.control(), nullptr);
    EXPECT_TRUE(page.composer->field()->isVisible());

    // Empty inputs carry no voice settings at all, which must hide the tool again on a composer
    // that has already shown it.
    page.composer->setInputs(DskComposerInputs{});
    EXPECT_FALSE(voice->isVisible()) << "no voice tool without a controller";
}

TEST(PressvoiceControl, ADesktopWindow1200WideMeasuresZonesOn560)
{
    ManualTime time;
    VoicePage page(time);
    page.composer->setVoiceMode(true);
    // The desktop layout measures on 560 and not on the window's 1200. The threshold follows as
    // 560 * 0.18 = 100.8.
    EXPECT_DOUBLE_EQ(page.control()->zoneWidth(), 560);
    EXPECT_DOUBLE_EQ(pressvoiceZoneThreshold(page.control()->zoneWidth()), 100.8);
    PressvoiceSettings phone = page.control()->settings();
    phone.desktop = false;
    page.control()->setSettings(phone);
    // 120 is also what a width of 1000 gives in the zone tests, where 0.18 of the width would be
    // 180: the threshold has an upper limit.
    EXPECT_DOUBLE_EQ(pressvoiceZoneThreshold(page.control()->zoneWidth()), 120);
}

TEST(PressvoiceControl, OnlyTheLeftButtonRecordsAndMovingLeftShowsCancel)
{
    ManualTime time;
    VoicePage page(time);
    page.composer->setVoiceMode(true);

    // A whole right click, press and release, must leave no trace: no state change, no recorder
    // start and no overlay.
    QTest::mousePress(page.button(), Qt::RightButton, {}, page.centre());
    QTest::mouseRelease(page.button(), Qt::RightButton, {}, page.centre());
    EXPECT_EQ(page.controller->state(), PressvoiceState::idle);
    EXPECT_EQ(page.recorder->starts, 0);
    EXPECT_EQ(page.overlay(), nullptr);

    QTest::mousePress(page.button(), Qt::LeftButton, {}, page.centre());
    EXPECT_EQ(page.controller->state(), PressvoiceState::recording);
    ASSERT_NE(page.overlay(), nullptr);
    // The overlay covers the whole window, not just the composer it was started from.
    EXPECT_EQ(page.overlay()->geometry(), page.window->rect());
    EXPECT_EQ(page.pill(QStringLiteral("pressvoiceKeyCancel"))->text(), QStringLiteral("取消"));
    // Moves the manual clock only. The waits for animations further down take real time and add
    // nothing to the clip, which is why it is exactly 7000 ms long at the end.
    time.advance(7s);
    auto *hint = page.overlay()->findChild<QLabel *>(QStringLiteral("pressvoiceHint"));
    EXPECT_EQ(hint->text(), QStringLiteral("录音中 7s/60s"));

    // 200 to the left is past the threshold of 100.8, so letting go here would cancel.
    page.moveBy(-200);
    EXPECT_EQ(page.controller->state(), PressvoiceState::cancelZone);
    PressvoicePill *cancel = page.pill(QStringLiteral("pressvoiceKeyCancel"));
    EXPECT_EQ(cancel->text(), QStringLiteral("松开 取消"));
    EXPECT_EQ(cancel->fill(), QColor(ovixSnowTheme().scheme.error));
    auto *bubble = dynamic_cast<PressvoiceBubble *>(
        page.overlay()->findChild<QWidget *>(QStringLiteral("pressvoiceGraphicCancel")));
    ASSERT_NE(bubble, nullptr);
    // The picture is taken once the 140 ms and 160 ms changes have played.
    EXPECT_TRUE(spinUntil([&] { return cancel->progress() == 1 && !bubble->fading(); }, 2s));
    {
        // Kept in a block of its own so that it ends right after the shot.
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(*page.window, QStringLiteral("pressvoice-overlay-cancel.png")));
    }

    // Back at the centre, the same recording goes on: entering the cancel zone decides nothing
    // until the release.
    page.moveBy(0);
    EXPECT_EQ(page.controller->state(), PressvoiceState::recording);
    EXPECT_NE(page.overlay()->findChild<QWidget *>(QStringLiteral("pressvoiceGraphicWave")), nullptr);

    // 150 to the right is past 100.8 too, this time into the transcribe zone.
    page.moveBy(150);
    EXPECT_EQ(page.pill(QStringLiteral("pressvoiceKeyText"))->text(), QStringLiteral("松开 转文字"));
    EXPECT_NE(page.overlay()->findChild<QWidget *>(QStringLiteral("pressvoiceGraphicLoading")), nullptr);
    page.moveBy(0);
    // The bubble is replaced while it cross-fades: look it up afresh on every turn.
    spinUntil(
        [&] {
            auto *text = page.pill(QStringLiteral("pressvoiceKeyText"));
            auto *cancel = page.pill(QStringLiteral("pressvoiceKeyCancel"));
            // The bubble has no meta-object of its own: found by its type among the widgets.
            PressvoiceBubble *bubble = nullptr;
            if (page.overlay()) {
                for (QWidget *child : page.overlay()->findChildren<QWidget *>())
                    if (!bubble)
                        bubble = dynamic_cast<PressvoiceBubble *>(child);
            }
            // Both pills have to be back at 0, since each was highlighted during the drag. A
            // missing overlay, pill or bubble gives false and the wait goes on.
            return text && cancel && bubble && text->progress() == 0 && cancel->progress() == 0 && !bubble->fading();
        },
        2s);
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(*page.window, QStringLiteral("pressvoice-overlay-recording.png")));
    }

    // Released in the send zone after the detours through both others; the clip goes out once, as
    // a plain voice message.
    QTest::mouseRelease(page.button(), Qt::LeftButton, {}, page.centre());
    settle();
    EXPECT_EQ(page.controller->state(), PressvoiceState::idle);
    EXPECT_EQ(page.overlay(), nullptr);
    ASSERT_EQ(page.sent.size(), 1);
    EXPECT_EQ(page.sent[0].milliseconds, 7000);
}

TEST(PressvoiceControl, WithoutATranscriberMovingRightKeepsTheSendLook)
{
    ManualTime time;
    VoicePage page(time, false);
    page.composer->setVoiceMode(true);
    QTest::mousePress(page.button(), Qt::LeftButton, {}, page.centre());
    // Well past the threshold, yet without a transcriber the right side counts as the send zone.
    // The text pill still exists then, but hidden.
    page.moveBy(300);
    EXPECT_EQ(page.controller->state(), PressvoiceState::recording);
    EXPECT_FALSE(page.pill(QStringLiteral("pressvoiceKeyText"))->isVisible());
    // Ends the hold, so that the page isn't torn down in the middle of a recording.
    QTest::mouseRelease(page.button(), Qt::LeftButton, {}, page.centre());
    settle();
}

TEST(PressvoiceControl, KeptClipsShowWithDeleteAndSend)
{
    ManualTime time;
    VoicePage page(time);
    page.composer->setVoiceMode(true);
    for (int i = 0; i < 2; ++i) {
        // The clips are made through the controller directly, as this test is about the rows and
        // not the drag. moveTo needs a running recording, so it comes after start.
        page.controller->start();
        page.controller->moveTo(PressvoiceZone::transcribe);
        time.advance(i == 0 ? 2600ms : 4000ms);
        runTask(page.controller->release());
    }
    const QList<QWidget *> rows = page.control()->findChildren<QWidget *>(QStringLiteral("pressvoicePending"));
    ASSERT_EQ(rows.size(), 2);
    // The first row is the older clip, of 2600 ms. It reads 3″, so the label does not simply cut
    // the fraction off.
    EXPECT_EQ(rows[0]->findChild<QLabel *>()->text(), QStringLiteral("语音已保留 3″"));
    auto *discard = rows[0]->findChild<OvixButton *>(QStringLiteral("pressvoicePendingDiscard"));
    auto *send = rows[1]->findChild<OvixButton *>(QStringLiteral("pressvoicePendingSend"));
    ASSERT_NE(discard, nullptr);
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(discard->text(), QStringLiteral("删除"));
    EXPECT_EQ(send->text(), QStringLiteral("发送"));
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(*page.composer, QStringLiteral("pressvoice-control-kept.png")));
    }
    // Copied before the click, because the clip leaves the pending list when it is discarded.
    const QString firstPath = page.controller->pending()[0].path;
    // The discard button belongs to the first row and must remove that clip alone. settle() then
    // deletes the row's widget, without which the count of rows below would still be 2.
    QTest::mouseClick(discard, Qt::LeftButton);
    settle();
    EXPECT_FALSE(QFile::exists(firstPath));
    ASSERT_EQ(page.controller->pending().size(), 1);
    EXPECT_EQ(page.control()->findChildren<QWidget *>(QStringLiteral("pressvoicePending")).size(), 1);
}

TEST(PressvoiceControl, ThePageDestroyedWhileRecordingCancelsAndDeletesTheFile)
{
    ManualTime time;
    VoicePage page(time);
    page.composer->setVoiceMode(true);
    QTest::mousePress(page.button(), Qt::LeftButton, {}, page.centre());
    time.advance(3s);
    // Read while the recording runs, and the file is checked to exist, so that its absence later
    // means it was deleted.
    const QString path = page.recorder->runningPath();
    ASSERT_TRUE(QFile::exists(path));
    // Destroys the composer and the controller along with the window. From here on just the
    // recorder and the sent list may be used.
    page.window.reset();
    settle();
    // Exactly one cancel, although the pressed button and the controller both go away.
    EXPECT_EQ(page.recorder->cancels, 1);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(page.sent.isEmpty());
}

// A press whose recorder does not start shows the prompt of that cause; on Linux none of them
// offers 去设置, so each closes with 知道了 alone.
TEST(PressvoiceControl, AFailedStartShowsThePromptOfItsCauseWithoutSettings)
{
    struct Case
    {
        RecordStartFailure failure;
        const char *key;
        QString message;
    };
    const Case cases[] = {
        {RecordStartFailure::noInputDevice, "micMissing", QStringLiteral("没有找到麦克风")},
        {RecordStartFailure::refused, "micDenied", QStringLiteral("需要麦克风权限")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        ManualTime time;
        VoicePage page(time);
        page.recorder->failStart = c.failure;
        // Holds the running prompt task, which stays open until its window is destroyed at the end
        // of the round.
        std::optional<Started<void>> prompt;
        // Starts from a copy of the page's settings and swaps just the failure callback, so the
        // recorder and the controller stay the ones the page made.
        PressvoiceSettings settings = *page.composer->inputs().voice;
        QWidget *window = page.window.get();
        settings.startFailed = [&prompt, window](RecordStartFailure failure) {
            prompt.emplace(
                showGoSettingsPrompt(window, ovixSnowTheme(), pressvoiceStartPrompt(failure), appSettingsOpener()));
        };
        DskComposerInputs inputs;
        inputs.voice = settings;
        page.composer->setInputs(inputs);
        page.composer->setVoiceMode(true);
        QTest::mousePress(page.button(), Qt::LeftButton, {}, page.centre());
        // The button is still let go after a start that failed. That release must find the
        // controller idle and do nothing.
        QTest::mouseRelease(page.button(), Qt::LeftButton, {}, page.centre());
        settle();
        EXPECT_EQ(page.controller->state(), PressvoiceState::idle);
        ASSERT_TRUE(prompt.has_value());
        // The sheet carries the prompt's key as its object name, so finding it also proves which
        // cause was shown.
        auto *sheet = window->findChild<TwinShowerRoute *>(QString::fromLatin1(c.key));
        ASSERT_NE(sheet, nullptr);
        QStringList texts;
        for (const QLabel *label : sheet->findChildren<QLabel *>())
            texts.append(label->text());
        EXPECT_EQ(texts, (QStringList{c.message, pressvoiceStartPrompt(c.failure).detail}));
        QStringList actions;
        // Direct children only, so that buttons nested deeper in the bar don't count as actions.
        for (const OvixButton *button :
             sheet->card()->actionsBar()->findChildren<OvixButton *>(QString(), Qt::FindDirectChildrenOnly))
            actions.append(button->text());
        EXPECT_EQ(actions, QStringList{QStringLiteral("知道了")}) << "no dead 去设置 on Linux";
        // Jumps to the end of the entrance, so the shot shows the sheet at rest. A sheet without
        // such an animation gives null.
        if (QVariantAnimation *enter = sheet->enterAnimation())
            enter->setCurrentTime(enter->duration());
        {
            const ShotFont font;
            QCoreApplication::processEvents();
            EXPECT_TRUE(shotShowsContent(*window, QStringLiteral("pressvoice_prompt_%1.png").arg(QLatin1String(c.key))));
        }
        // Nobody presses the button: the window goes away under an open prompt, and the task
        // waiting for an answer must still finish.
        page.window.reset();
        EXPECT_TRUE(prompt->waitDone(2s));
    }
}

TEST(PressvoiceWave, SamplesAtMostEvery70MsAndAimsForTheLevel)
{
    // While not recording, the level of 0.9 has no effect and the target is 0.04. While recording,
    // a missing level still gives 0.3, whereas a level of 0 gives 0.02, so unknown and silent are
    // told apart.
    EXPECT_DOUBLE_EQ(pressvoiceWaveTarget(false, 0.9, 0.5), 0.04);
    EXPECT_DOUBLE_EQ(pressvoiceWaveTarget(true, std::nullopt, 0.0), 0.3);
    EXPECT_DOUBLE_EQ(pressvoiceWaveTarget(true, 1.0, 1.0), 1.0);
    EXPECT_DOUBLE_EQ(pressvoiceWaveTarget(true, 0.0, 0.5), 0.02);

    PressvoiceWave wave;
    ASSERT_EQ(wave.samples().size(), 14);
    // Frame times are in microseconds. The frame at 0 takes no sample, 69'999 is one short of 70
    // ms, and 70'000 is exactly enough.
    EXPECT_FALSE(wave.onFrame(0, true, 1.0));
    EXPECT_FALSE(wave.onFrame(69'999, true, 1.0));
    EXPECT_TRUE(wave.onFrame(70'000, true, 1.0));
    EXPECT_GT(wave.samples().last(), 0.04);
    // The time has gone back from 70'000 to 10'000. A plain difference would be -60'000, below the
    // interval, and the wave would stand still until the new animation had caught up.
    EXPECT_TRUE(wave.onFrame(10'000, true, 1.0)) << "a restarted animation samples at once";

    // 14 bars over 140 leave 10 for each. The stroke takes half of that, 5, and the first bar
    // stands in the middle of its slot, at x = 5.
    const PressvoiceWaveBars bars = pressvoiceWaveBars(QList<double>(14, 1.0), QSizeF(140, 28));
    ASSERT_EQ(bars.lines.size(), 14);
    EXPECT_DOUBLE_EQ(bars.strokeWidth, 5);
    EXPECT_DOUBLE_EQ(bars.lines[0].x1(), 5);
    EXPECT_DOUBLE_EQ(bars.lines[0].length(), 28);
    // A silent bar keeps 8% of the height, 28 * 0.08 = 2.24, so the wave does not vanish.
    const PressvoiceWaveBars quiet = pressvoiceWaveBars(QList<double>(14, 0.0), QSizeF(140, 28));
    EXPECT_DOUBLE_EQ(quiet.lines[0].length(), 28 * 0.08);
}

} // namespace
} // namespace orvane::test

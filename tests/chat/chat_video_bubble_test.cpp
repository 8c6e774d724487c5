// The video bubble as the painted row lays it out, its poster checks and fullscreen openings
// over scripted players and landings, and how the list routes its clicks.
#include "chat/media/chat_image_loader.h"
#include "chat/media/chat_media_rows.h"
#include "chat/media/chat_video_posters.h"
#include "chat/rows/chat_bubble_cache.h"
#include "chat/rows/chat_row_delegate.h"
#include "chat/rows/chat_row_model.h"
#include "chat/rows/chat_row_style.h"
#include "chat/rows/chat_row_video.h"
#include "chat_video_fakes.h"
#include "run_task.h"
#include "shot.h"
#include "shot_font.h"
#include "ui/theme/ovix_theme.h"

#include <QCoreApplication>
#include <QListView>
#include <QPainter>
#include <QTest>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Builds a video message whose address and file name derive from its id. A pending one gets no
// address, as if not yet uploaded, so a test that needs one sets it afterwards. Passing
// std::nullopt for width, height or seconds leaves that field unset, which is how missing metadata
// is played.
ChatMessage videoMessage(const QString &id, const QString &status = QStringLiteral("sent"),
                         std::optional<int> width = 1920, std::optional<int> height = 1080,
                         std::optional<int> seconds = 75)
{
    ChatMessage m;
    m.clientMsgId = id;
    m.senderAccid = QStringLiteral("ov2");
    m.kind = QStringLiteral("video");
    m.status = status;
    m.body = QStringLiteral("[视频]");
    ChatMedia media;
    media.url = status == QLatin1String("pending") ? QString() : QStringLiteral("https://cdn.example/") + id + ".mp4";
    media.name = id + QStringLiteral(".mp4");
    media.ext = QStringLiteral("mp4");
    media.width = width;
    media.height = height;
    media.dur = seconds;
    m.media = media;
    return m;
}

ChatRowItem videoRow(const ChatMessage &message, bool mine = false)
{
    ChatRowItem row;
    row.identity = QStringLiteral("m:") + message.clientMsgId;
    row.message = shareChatMessage(message);
    row.kind = ChatBodyKind::video;
    row.mine = mine;
    row.avatarLetter = mine ? QStringLiteral("我") : QStringLiteral("二");
    // Retry and cancel are worked out from the message by the chat's own functions and not set by
    // hand, so a row's buttons always agree with its status.
    row.canRetry = chatRetryRouteOf(message) != ChatRetryRoute::none;
    row.canCancel = chatMayCancel(message);
    row.canOpenMenu = true;
    return row;
}

ChatRowStyle videoStyle(double windowHeight)
{
    ChatRowStyle style = ChatRowStyle::of(ovixSnowTheme());
    // The window height bounds how tall a video frame may get, so each layout test states it
    // instead of relying on the style's default.
    style.windowHeight = windowHeight;
    return style;
}

// Compares whole texts: a line that merely contains the wanted words doesn't count.
bool layoutShows(const ChatRowLayout &layout, const QString &text)
{
    for (const ChatRowPaintText &shown : layout.texts)
        if (shown.layout->text() == text)
            return true;
    return false;
}

TEST(ChatVideoFrame, SizesFromThePixelsAndTheWindowKeepingTheAspect)
{
    struct Case
    {
        std::optional<int> width, height;
        double window;
        QSizeF frame;
    };
    // In a row 600 wide the frame fits a box 390 wide and half the window high, and is never
    // enlarged. 1920x1080 is limited by width: 390 / 1920 * 1080 = 219.375. 1080x1920 is limited
    // by height: 400 / 1920 * 1080 = 225. Without pixel sizes the shape is 16:9, so a window of
    // 300 gives 150 high and 266.667 wide. 320x240 fits already and keeps its size.
    const Case cases[] = {
        {1920, 1080, 800, {390, 219.375}},
        {1080, 1920, 800, {225, 400}},
        {std::nullopt, std::nullopt, 800, {390, 219.375}},
        {std::nullopt, std::nullopt, 300, {266.667, 150}},
        {320, 240, 800, {320, 240}},
    };
    for (const Case &c : cases) {
        // A row 600 wide: the list is that plus its insets.
        const auto layout = layoutChatRow(videoRow(videoMessage("v1", "sent", c.width, c.height)),
                                          600 + 2 * kChatRowInset, videoStyle(c.window));
        ASSERT_TRUE(layout->bubble);
        // The tolerance is needed because an expected width such as 266.667 is itself rounded.
        EXPECT_NEAR(layout->bubble->width(), c.frame.width(), 0.01) << c.width.value_or(0) << " " << c.window;
        EXPECT_NEAR(layout->bubble->height(), c.frame.height(), 0.01) << c.width.value_or(0) << " " << c.window;
        // The poster area fills the frame.
        const ChatRowHit *area = nullptr;
        // No media state is passed to the layout, so the poster area is expected under its loading
        // key. The pointer refers into the layout's own list and is good only while the layout
        // lives.
        for (const ChatRowHit &part : layout->parts)
            if (part.key == QLatin1String("chatVideoPosterLoading-v1"))
                area = &part;
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->rect, *layout->bubble);
    }
}

TEST(ChatVideoBubble, EachStateShowsItsMarksAndOnlyASentVideoTakesClicks)
{
    struct Case
    {
        const char *name;
        QString status;
        bool processing;
        bool posterFailed;
        bool play;       // the play mark and the fullscreen button, and the frame opens
        bool duration;
        bool processingLabel;
        QString failure; // the line under the frame
        QString failureKey;
    };
    // Processing is not a status of its own but a pending message with a flag set. The duration
    // shows for sent and failed videos and stays away while one is pending.
    const Case cases[] = {
        {"sent", "sent", false, false, true, true, false, {}, {}},
        {"pending", "pending", false, false, false, false, false, {}, {}},
        {"processing", "pending", true, false, false, false, true, {}, {}},
        {"failed", "failed", false, false, false, true, false, "发送失败", "chatMediaRetry-v1"},
        {"poster failed", "sent", false, true, true, true, false, "无法加载封面", "chatVideoPosterRetry-v1"},
        // A failed send says so; its poster does not matter.
        {"failed, poster failed", "failed", false, true, false, true, false, "发送失败", "chatMediaRetry-v1"},
    };
    for (const Case &c : cases) {
        ChatMessage message = videoMessage("v1", c.status);
        message.videoProcessing = c.processing;
        // Only a pending message carries progress; 0.3 must read as 30%, and the other states must
        // show no percentage.
        message.uploadProgress = c.status == QLatin1String("pending") ? std::optional<double>(0.3) : std::nullopt;
        ChatRowMediaState state;
        state.failed = c.posterFailed;
        const auto layout = layoutChatRow(videoRow(message, true), 626, videoStyle(800), state);
        const ChatRowHit *frame = layout->hitOfKey(QStringLiteral("chatVideo-v1"));
        ASSERT_NE(frame, nullptr) << c.name;
        // The frame is present as a hit in every state and merely disabled when the video can't be
        // opened, whereas the play mark and the fullscreen button are left out altogether.
        EXPECT_EQ(frame->enabled, c.play) << c.name;
        EXPECT_EQ(layout->hitOfKey(QStringLiteral("chatAvPlay-v1")) != nullptr, c.play) << c.name;
        const ChatRowHit *fullscreen = layout->hitOfKey(QStringLiteral("chatAvFullscreen-v1"));
        EXPECT_EQ(fullscreen != nullptr, c.play) << c.name;
        if (fullscreen)
            EXPECT_EQ(fullscreen->tip, QStringLiteral("全屏"));
        EXPECT_EQ(!layout->textOfKey(QStringLiteral("chatVideoDuration-v1")).isEmpty(), c.duration) << c.name;
        EXPECT_EQ(layout->textOfKey(QStringLiteral("chatVideoProcessing-v1")),
                  c.processingLabel ? QStringLiteral("正在处理视频…") : QString())
            << c.name;
        const bool uploading = c.status == QLatin1String("pending");
        EXPECT_EQ(layout->textOfKey(QStringLiteral("chatUploadPercent-v1")), uploading ? "30%" : QString()) << c.name;
        // Both failure lines are looked for in every case, so the last one proves that the send
        // failure replaces the poster failure and isn't shown beside it.
        for (const QString &text : {QStringLiteral("发送失败"), QStringLiteral("无法加载封面")})
            EXPECT_EQ(layoutShows(*layout, text), text == c.failure) << c.name << " " << text.toStdString();
        if (!c.failureKey.isEmpty())
            EXPECT_NE(layout->hitOfKey(c.failureKey), nullptr) << c.name;
        // The poster area names itself after its state.
        EXPECT_EQ(layout->textOfKey(QStringLiteral("chatVideoUntranscoded-v1")), QString()) << c.name;
    }
}

TEST(ChatVideoBubble, TheDurationReadsWholeSecondsAndTheTagMarksAnUntranscodedVideo)
{
    struct Case
    {
        std::optional<int> seconds;
        QString shown;
    };
    // A length stays in seconds however long it is, 75 not turning into minutes. A missing or
    // negative one reads as zero. In a failure message -99 stands for the missing one, to tell it
    // from the real -3.
    const Case cases[] = {{75, "75″"}, {std::nullopt, "0″"}, {-3, "0″"}, {0, "0″"}};
    for (const Case &c : cases) {
        ChatMessage message = videoMessage("v1", "sent", 640, 360, c.seconds);
        message.videoUntranscoded = true;
        const auto layout = layoutChatRow(videoRow(message), 626, videoStyle(800));
        EXPECT_EQ(layout->textOfKey(QStringLiteral("chatVideoDuration-v1")), c.shown) << c.seconds.value_or(-99);
        EXPECT_EQ(layout->textOfKey(QStringLiteral("chatVideoUntranscoded-v1")), QStringLiteral("未转码"));
    }
}

// The posters of a page over scripted landings and poster children; the opener records what
// it was asked and answers as told.
class ChatVideoPostersTest : public ::testing::Test
{
protected:
    ChatVideoPostersTest()
    {
        // The tests use three settings here: a path answers each landing at once, an empty inner
        // optional answers that there is no file, and reset() holds landings in a list until the
        // test answers them. The poster maker's atOnce works alike, with true, false and reset().
        landings.atOnce = std::optional<QString>(QStringLiteral("/cache/v.mp4"));
        posters = std::make_unique<ChatVideoPosters>(
            [this](ChatMessage message) { return landings.land(message.media->url); }, maker,
            fakeVideoPlayers(fullscreen));
        posters->setOpener([this](VideoFullscreenRequest request) { return open(std::move(request)); });
    }
    ~ChatVideoPostersTest() override
    {
        // The posters go first, then the held landings and poster children are released, so that
        // coroutines still waiting can end while the fakes they use exist. The last round of
        // events runs whatever that queued.
        posters.reset();
        landings.answerAll();
        maker->stopAll();
        QCoreApplication::processEvents();
    }

    // Takes the request by value, since a coroutine's reference parameter could dangle once the
    // caller moves on. It answers with openResult as it stands at the call; an empty one plays a
    // fullscreen view that was taken away without reporting a position.
    QCoro::Task<std::optional<VideoFullscreenResult>> open(VideoFullscreenRequest request)
    {
        requests.append(request);
        const std::optional<VideoFullscreenResult> copy = openResult;
        co_return copy;
    }
    void settle()
    {
        // Several rounds, because a step finished in one round may queue the next step for the
        // following one.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    std::shared_ptr<FakeVideoScript> fullscreen = std::make_shared<FakeVideoScript>();
    std::shared_ptr<FakePosterMaker> maker = std::make_shared<FakePosterMaker>();
    FakeVideoLandings landings;
    // Declared after the fakes that its callbacks use, so it is also destroyed before them.
    std::unique_ptr<ChatVideoPosters> posters;
    QList<VideoFullscreenRequest> requests;
    std::optional<VideoFullscreenResult> openResult;
};

TEST_F(ChatVideoPostersTest, AReadyPosterOpensPausedWhereTheLastPlaybackStopped)
{
    const ChatMessage message = videoMessage("v1");
    posters->ensure(message);
    settle();
    EXPECT_TRUE(posters->posterReady("v1"));
    const ChatRowMediaState state = posters->stateOf(message);
    EXPECT_FALSE(state.busy);
    EXPECT_FALSE(state.failed);
    EXPECT_TRUE(state.hasPicture);
    // One ensure() makes one landing, and the landed path is what the poster maker receives,
    // together with the fixed poster box.
    EXPECT_EQ(maker->paths, QStringList{"/cache/v.mp4"});
    EXPECT_EQ(maker->boxes.value(0), ChatVideoPosters::kPosterBox);
    // The check ran in the poster maker: no player of this process opened the peer's file.
    EXPECT_EQ(fullscreen->made, 0);
    posters->ensure(message); // shown again: no second check
    EXPECT_EQ(landings.urls.size(), 1);

    openResult = VideoFullscreenResult{4200, true};
    runTask(posters->openFullscreen(message));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].url, message.media->url);
    // With a poster ready the player opens paused, and with no earlier playback it starts at 0.
    EXPECT_FALSE(requests[0].autoplay);
    EXPECT_EQ(requests[0].startMs, 0);
    // The position reported by the opener, 4200 ms, is kept under the message id for the next
    // opening.
    EXPECT_EQ(posters->resumePositionOf("v1"), 4200);

    // The next opening starts where the last one stopped; one taken away from outside
    // keeps that place.
    openResult.reset();
    runTask(posters->openFullscreen(message));
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].startMs, 4200);
    EXPECT_EQ(posters->resumePositionOf("v1"), 4200);
    // The page lands the same file the same way; its check has passed already.
    const std::optional<QString> landed = runTask(requests[1].land());
    EXPECT_EQ(landed, QStringLiteral("/cache/v.mp4"));
    EXPECT_EQ(maker->paths.size(), 1);
}

TEST_F(ChatVideoPostersTest, AFailedCheckShowsItsLineAndTheFullscreenPlayerGetsNoFile)
{
    const ChatMessage message = videoMessage("v1");
    // The landing still succeeds; only the poster maker refuses the file. This separates a bad
    // file from a missing one, which is tried at the end of the test.
    maker->atOnce = false;
    posters->ensure(message);
    settle();
    EXPECT_TRUE(posters->stateOf(message).failed);
    EXPECT_FALSE(posters->posterReady("v1"));
    const auto layout = layoutChatRow(videoRow(message), 626, videoStyle(800), posters->stateOf(message));
    EXPECT_TRUE(layoutShows(*layout, QStringLiteral("无法加载封面")));
    EXPECT_NE(layout->hitOfKey(QStringLiteral("chatVideoPosterRetry-v1")), nullptr);

    runTask(posters->openFullscreen(message));
    ASSERT_EQ(requests.size(), 1);
    // With no poster to show, the player opens playing, unlike the paused opening of a checked
    // video.
    EXPECT_TRUE(requests[0].autoplay);
    // The player's landing checks again and, refused again, hands over nothing: "无法播放".
    EXPECT_EQ(runTask(requests[0].land()), std::nullopt);
    // The maker has now been asked twice, once by ensure() and once by the player's own landing: a
    // failed check isn't reused the way a passed one is.
    EXPECT_EQ(maker->paths.size(), 2);

    maker->atOnce = true;
    posters->retryPoster(message);
    settle();
    // Three landings so far: the first check, the player's attempt and this retry.
    EXPECT_EQ(landings.urls.size(), 3);
    EXPECT_TRUE(posters->posterReady("v1"));
    EXPECT_FALSE(posters->stateOf(message).failed);

    // A landing that found no file fails the same way, without a child.
    landings.atOnce = std::optional<QString>();
    posters->ensure(videoMessage("v2"));
    settle();
    EXPECT_TRUE(posters->stateOf(videoMessage("v2")).failed);
    // Still three, the same as after the retry: with no file landed for v2 there was nothing to
    // hand to the maker.
    EXPECT_EQ(maker->paths.size(), 3);
}

TEST_F(ChatVideoPostersTest, OnlyWebAddressesAreLandedAndNothingRunsForPendingOrFailedVideos)
{
    // Covers local files, inline data, a relative path, another network scheme and a web scheme
    // with no host. Each must be refused although the message itself is marked sent.
    const QStringList refused = {"file:///etc/passwd", "data:video/mp4;base64,AAAA", "/relative/a.mp4",
                                 "ftp://cdn.example/a.mp4", "https://"};
    for (int i = 0; i < refused.size(); ++i) {
        ChatMessage message = videoMessage(QStringLiteral("r%1").arg(i));
        message.media->url = refused[i];
        posters->ensure(message);
        // Read before any events run, so the refusal has to happen inside ensure() itself, without
        // a landing.
        EXPECT_TRUE(posters->stateOf(message).failed) << refused[i].toStdString();
    }
    for (const char *status : {"pending", "failed"}) {
        ChatMessage message = videoMessage(QString::fromLatin1(status), QString::fromLatin1(status));
        // A usable address is set so that the status alone holds these messages back. Without it
        // the pending one would have no address, and the test couldn't tell which reason applied.
        message.media->url = QStringLiteral("https://cdn.example/x.mp4");
        posters->ensure(message);
        runTask(posters->openFullscreen(message));
        // The default state means neither busy nor failed: an unsent video shows no spinner and no
        // poster error.
        EXPECT_EQ(posters->stateOf(message), ChatRowMediaState{}) << status;
    }
    settle();
    EXPECT_TRUE(landings.urls.isEmpty());
    EXPECT_TRUE(maker->paths.isEmpty());
    EXPECT_TRUE(requests.isEmpty());

    // The sender's own video, once sent, gets its poster after all.
    ChatMessage sent = videoMessage(QStringLiteral("pending"));
    sent.media->url = QStringLiteral("https://cdn.example/x.mp4");
    posters->ensure(sent);
    settle();
    EXPECT_EQ(landings.urls, QStringList{QStringLiteral("https://cdn.example/x.mp4")});
}

TEST_F(ChatVideoPostersTest, ChecksRunTwoAtATimeAndEachShowsItsSpinnerMeanwhile)
{
    // Landings are held so that the checks pile up and the limit can be seen.
    landings.atOnce.reset();
    for (const char *id : {"a", "b", "c"})
        posters->ensure(videoMessage(QString::fromLatin1(id)));
    // Three checks were asked for but only two landings started. The third waits for a free place
    // and still reports busy, so its row shows a spinner from the start.
    EXPECT_EQ(landings.pending.size(), 2);
    EXPECT_TRUE(posters->stateOf(videoMessage("c")).busy);
    landings.answer(0, QStringLiteral("/cache/a.mp4"));
    settle();
    EXPECT_TRUE(posters->posterReady("a"));
    EXPECT_FALSE(posters->stateOf(videoMessage("a")).busy);
    // Answered landings stay in the fake's list, so 3 means that one more has started: finishing a
    // freed the place that c then took.
    EXPECT_EQ(landings.pending.size(), 3);
    EXPECT_EQ(landings.pending[2].url, QStringLiteral("https://cdn.example/c.mp4"));
}

TEST_F(ChatVideoPostersTest, GoingAwayMidCheckStopsTheChildrenAndDropsLaterAnswers)
{
    // With both fakes holding their answers, one message can be stopped at each stage: a while its
    // poster is made, b while its file is landed.
    landings.atOnce.reset();
    maker->atOnce.reset();
    posters->ensure(videoMessage("a"));
    posters->ensure(videoMessage("b"));
    landings.answer(0, QStringLiteral("/cache/a.mp4"));
    settle();
    ASSERT_EQ(maker->pending.size(), 1); // a's poster is being made, b's landing still runs
    posters.reset();
    // Only a had a child running, so there is exactly one stop.
    EXPECT_EQ(maker->stops, 1);
    landings.answer(1, QStringLiteral("/cache/b.mp4"));
    settle();
    // The landing for b did find a file, but after the posters were gone, so the maker must not be
    // asked about it.
    EXPECT_EQ(maker->paths, QStringList{"/cache/a.mp4"});
}

// Finds no picture and fetches nothing, so a poster that shows up in the list must have come from
// the video posters. Each coroutine ends without waiting, which leaves no image work running
// behind a test.
struct VideoNoImages : ChatImageFetcher
{
    QCoro::Task<std::optional<QString>> lookup(QString, std::optional<QString>, QString, std::optional<QString>) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> lookupFull(QString, std::optional<QString>, QString) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<QString> download(QString, media::ChatProgress, QString, QString) override { co_return QString(); }
    bool autoFetch() const override { return false; }
};

// Reports no file as cached and does nothing on opening, so a click can only show its effect
// through the recorded fullscreen requests.
struct VideoNoFiles : ChatFileOpenBackend
{
    QCoro::Task<bool> isCached(media::ChatFileRef) override { co_return false; }
    QCoro::Task<void> openOrDownload(media::ChatFileRef, QString, media::ChatProgress) override { co_return; }
};

// A message list of video rows whose media state and clicks go through the posters.
class ChatVideoListTest : public ChatVideoPostersTest
{
protected:
    void show(const QList<ChatMessage> &messages, int height)
    {
        QList<SharedChatRow> rows;
        // The rows are all the user's own messages, since sending states such as pending and
        // failed belong to the sender.
        for (const ChatMessage &message : messages)
            rows.append(std::make_shared<const ChatRowItem>(videoRow(message, true)));
        model.apply(rows);
        delegate.setWindowHeight(800);
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.setFrameShape(QFrame::NoFrame);
        media.attach(delegate, view);
        // Only a plain pointer is handed over; the base fixture owns the posters. The members of
        // this class are destroyed before the base destructor resets them, so the list never
        // outlives what it points to.
        media.setVideoPosters(posters.get());
        view.resize(600, height);
        view.show();
        settle();
    }

    VideoNoImages images;
    VideoNoFiles files;
    ChatRowModel model;
    ChatRowDelegate delegate{ovixSnowTheme()};
    QListView view;
    // Last on purpose: its initialiser uses images and files, which must be constructed by then.
    ChatMediaRows media{images, files};
};

// The list routes clicks on video bodies to the posters: a pending or failed one opens
// nothing, a sent one opens from its frame, its play mark and its fullscreen button.
TEST_F(ChatVideoListTest, ClicksOpenOnlySentVideosAndTheButtonTellsWhatItDoes)
{
    // One row for each status, in a view tall enough to have all three on screen, so that the
    // clicks below land on visible frames.
    show({videoMessage("p", "pending", 640, 360), videoMessage("f", "failed", 640, 360),
          videoMessage("s", "sent", 640, 360)},
         1400);
    // Waits for the poster first, so that the clicks on the sent video meet its finished state and
    // the picture looked up at the end exists.
    ASSERT_TRUE(spinUntil([&] { return posters->stateOf(videoMessage("s")).hasPicture; }));

    for (const char *id : {"p", "f"}) {
        const auto frame = delegate.rectOfKey(view, QStringLiteral("chatVideo-") + id);
        // The frame must be found even for a video that can't be opened; otherwise the click would
        // miss it and the empty request list would prove nothing.
        ASSERT_TRUE(frame) << id;
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, frame->center());
    }
    settle();
    EXPECT_TRUE(requests.isEmpty());
    for (const char *key : {"chatVideo-s", "chatAvPlay-s", "chatAvFullscreen-s"}) {
        const auto rect = delegate.rectOfKey(view, QString::fromLatin1(key));
        ASSERT_TRUE(rect) << key;
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rect->center());
        settle();
    }
    // Exactly one request per click: a press on the play mark or the button must not also count as
    // a press on the frame.
    EXPECT_EQ(requests.size(), 3);
    const auto button = delegate.rectOfKey(view, QStringLiteral("chatAvFullscreen-s"));
    EXPECT_EQ(delegate.toolTipAt(view, button->center()), QStringLiteral("全屏"));
    // The poster is painted from the posters under the row's picture key.
    EXPECT_TRUE(media.imagePictureOf(kChatVideoPictureScheme + "s", QSize(100, 100), false, 1.0).has_value());
}

TEST_F(ChatVideoListTest, PaintsPendingReadyFailedAndPosterFailedBubbles)
{
    ShotFont font;
    ChatMessage processing = videoMessage("p", "pending", 1280, 720);
    processing.videoProcessing = true;
    processing.uploadProgress = 0.0;
    ChatMessage untranscoded = videoMessage("s", "sent", 1280, 720, 75);
    untranscoded.videoUntranscoded = true;
    // Marked sent but with a local address, which the posters refuse. That gives the bubble with a
    // failed poster without scripting a failing maker.
    ChatMessage localOnly = videoMessage("x", "sent", 720, 1280, 12);
    localOnly.media->url = QStringLiteral("file:///tmp/x.mp4");
    show({processing, untranscoded, videoMessage("f", "failed", 1280, 720, 9), localOnly}, 1500);
    ASSERT_TRUE(spinUntil([&] { return posters->stateOf(untranscoded).hasPicture; }));
    settle();
    // The poster's bubble is made off the UI thread when the row first paints it.
    QImage painted = view.viewport()->grab().toImage();
    // A grab may itself start the making of a bubble, so the view is painted again after each
    // batch is done. The loop ends once nothing is being made, and five rounds cap it.
    for (int i = 0; i < 5 && delegate.bubbles().making() > 0; ++i) {
        ASSERT_TRUE(spinUntil([&] { return delegate.bubbles().making() == 0; }));
        settle();
        painted = view.viewport()->grab().toImage();
    }
    const QImage shot = keepShot(painted, QStringLiteral("chat_video_bubbles.png"));
    EXPECT_TRUE(showsContent(shot, view.viewport()->size()));
    // The poster is drawn inside the ready bubble's frame: its middle is the picture's red
    // under the light veil, not the placeholder.
    const QRect frame = *delegate.rectOfKey(view, QStringLiteral("chatVideo-s"));
    const QColor middle = shot.pixelColor(frame.topLeft() + QPoint(frame.width() / 4, frame.height() / 4) *
                                                                 shot.devicePixelRatio());
    // Bounds are used in place of an exact colour, because the veil and the scaling shift the
    // values. Strong red with little green is enough to tell the picture from the placeholder.
    EXPECT_GT(middle.red(), 150);
    EXPECT_LT(middle.green(), 80);
    // The label must show even at a progress of 0.0, as it depends on the processing flag.
    EXPECT_EQ(delegate.textOfKey(view, QStringLiteral("chatVideoProcessing-p")), QStringLiteral("正在处理视频…"));
}

} // namespace
} // namespace orvane::test

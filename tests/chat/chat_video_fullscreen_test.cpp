// The fullscreen video page over a scripted player: how it starts, fails, plays and pauses,
// what it hands back when it closes, and players that answer after it closed or went away.
#include "chat/media/chat_video_fullscreen_page.h"
#include "chat_video_fakes.h"
#include "run_task.h"
#include "shot.h"
#include "shot_font.h"
#include "ui/nav/page_stack.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Holds the scripted players and landings that every page of one test draws on. A page gets its
// file from landings and its player from a factory over script, so a test steers both ends and
// reads back what happened.
class ChatVideoFullscreenTest : public ::testing::Test
{
protected:
    // Members are destroyed after this body, so open waits end here and the resumed landing frames
    // can finish while landings still exists.
    ~ChatVideoFullscreenTest() override
    {
        landings.answerAll();
        QCoreApplication::processEvents();
    }
    // The landing callback keeps a pointer to the fixture, so a request must not be used after its
    // test. The defaults give a video that starts at 0 and stays paused.
    VideoFullscreenRequest request(const QString &url = QStringLiteral("https://cdn.example/v.mp4"),
                                   qint64 startMs = 0, bool autoplay = false)
    {
        VideoFullscreenRequest r;
        r.url = url;
        r.land = [this, url] { return landings.land(url); };
        r.players = fakeVideoPlayers(script);
        r.startMs = startMs;
        r.autoplay = autoplay;
        return r;
    }
    // The page with a plain picture widget: no video output exists offscreen.
    ChatVideoFullscreenPage *page(VideoFullscreenRequest r, QWidget *parent = nullptr)
    {
        // The caller owns the returned page unless it passes a parent; the tests wrap it in a
        // unique_ptr or delete it themselves.
        return new ChatVideoFullscreenPage(std::move(r), parent, new QWidget);
    }
    static void settle()
    {
        // Work handled in one round may queue more for the next, as when a landing's end leads on
        // to a player's load.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    static bool shown(QWidget &page, const char *key)
    {
        // A missing child counts as not shown. isVisible() also needs the page itself to be shown,
        // so call show() before asking.
        auto *child = page.findChild<QWidget *>(QString::fromLatin1(key));
        return child && child->isVisible();
    }

    // Shared with the factory and every player it makes, so the counts can still be read after a
    // player is gone.
    std::shared_ptr<FakeVideoScript> script = std::make_shared<FakeVideoScript>();
    // Fills the outer optional of atOnce, so landings answer at once with this path. Resetting it
    // makes them wait; an outer value holding an empty inner one would answer at once without a
    // path.
    FakeVideoLandings landings{std::optional<QString>(QStringLiteral("/cache/v.mp4"))};
};

TEST_F(ChatVideoFullscreenTest, EscapeTwiceClosesOnceWithThePlayersPositionOnTheStack)
{
    PageStack stack;
    auto *root = new QWidget;
    stack.setRoot(root);
    stack.resize(640, 480);
    stack.show();
    // The task stays open while the page is up and ends with the page's result.
    Started<std::optional<VideoFullscreenResult>> opened(
        pushChatVideoFullscreen(root, request(QStringLiteral("https://cdn.example/v.mp4"), 1500, true)));
    settle();
    auto *shownPage = stack.findChild<ChatVideoFullscreenPage *>(QStringLiteral("chatVideoFullscreenPage"));
    ASSERT_NE(shownPage, nullptr);
    EXPECT_TRUE(shownPage->controller().ready());
    // The output is attached before loading, and the seek to 1500 comes before play, so playback
    // begins at the requested place.
    EXPECT_EQ(script->calls, (QStringList{"output", "load /cache/v.mp4", "seek 1500", "play"}));
    QSignalSpy closed(shownPage, &ChatVideoFullscreenPage::closed);
    script->positionMs = 9000; // it played on from the start position
    // The first Escape may already delete the page; the guard then turns null and the second key
    // is skipped.
    QPointer<ChatVideoFullscreenPage> guard(shownPage);
    QTest::keyClick(shownPage, Qt::Key_Escape);
    if (guard)
        QTest::keyClick(guard, Qt::Key_Escape);
    ASSERT_TRUE(opened.waitDone());
    settle();
    EXPECT_EQ(closed.count(), 1);
    // There are two levels to check: that the task gave a value, and that this value holds a
    // result.
    ASSERT_TRUE(opened.value() && *opened.value());
    // 9000 is the player's position at closing, not the 1500 it was opened with; true goes with a
    // video that was still playing.
    EXPECT_EQ(**opened.value(), (VideoFullscreenResult{9000, true}));
    EXPECT_EQ(stack.depth(), 1);
    // The fake counts only a player's first release, so its destructor adds nothing to this
    // number.
    EXPECT_EQ(script->released, 1);
}

TEST_F(ChatVideoFullscreenTest, ClosingBeforeAnyPlayerHandsBackTheStartOfTheVideo)
{
    landings.atOnce.reset();
    std::unique_ptr<ChatVideoFullscreenPage> shownPage(page(request(QStringLiteral("https://cdn.example/v.mp4"), 3000)));
    // No events have run yet, so the page asks for its file while it is being built.
    ASSERT_EQ(landings.pending.size(), 1);
    QSignalSpy closed(shownPage.get(), &ChatVideoFullscreenPage::closed);
    // The second call must be harmless: closed is expected once.
    shownPage->closePage();
    shownPage->closePage();
    ASSERT_EQ(closed.count(), 1);
    // The requested start of 3000 is not handed back; with no player to ask, the position is 0.
    EXPECT_EQ(closed.at(0).at(0).value<VideoFullscreenResult>(), (VideoFullscreenResult{0, false}));
    // The landing answers after closing: no player is made.
    landings.answer(0, QStringLiteral("/cache/v.mp4"));
    settle();
    EXPECT_EQ(script->made, 0);
}

TEST_F(ChatVideoFullscreenTest, ALocalAddressFailsUnopenedAndRetryKeepsItSo)
{
    std::unique_ptr<ChatVideoFullscreenPage> shownPage(page(request(QStringLiteral("file:///tmp/v.mp4"))));
    shownPage->resize(640, 480);
    shownPage->show();
    settle();
    EXPECT_TRUE(shownPage->controller().failed());
    EXPECT_TRUE(shown(*shownPage, "chatVideoPlayFailed"));
    EXPECT_EQ(shownPage->findChild<QLabel *>(QStringLiteral("chatVideoPlayFailed"))->text(), QStringLiteral("无法播放"));
    auto *retry = shownPage->findChild<QPushButton *>(QStringLiteral("chatVideoPlayRetry"));
    ASSERT_TRUE(retry && retry->isVisible());
    // Retry meets the same refusal: the address is still local, so no landing is asked for and no
    // player made.
    retry->click();
    settle();
    EXPECT_TRUE(shownPage->controller().failed());
    EXPECT_TRUE(landings.urls.isEmpty());
    EXPECT_EQ(script->made, 0);
}

TEST_F(ChatVideoFullscreenTest, AFailedStartRetriesAndAClickPlaysAndPauses)
{
    // The optional is set and holds false, so load() fails at once. An empty optional would make
    // it wait instead.
    script->answerAtOnce = false;
    std::unique_ptr<ChatVideoFullscreenPage> shownPage(page(request()));
    shownPage->resize(640, 480);
    shownPage->show();
    settle();
    EXPECT_TRUE(shown(*shownPage, "chatVideoPlayFailed"));
    // The failed player is let go before any retry; the retry then gets a new one over the same
    // script.
    EXPECT_EQ(script->released, 1);
    script->answerAtOnce = true;
    shownPage->findChild<QPushButton *>(QStringLiteral("chatVideoPlayRetry"))->click();
    settle();
    ASSERT_TRUE(shownPage->controller().ready());
    EXPECT_FALSE(shown(*shownPage, "chatVideoPlayFailed"));
    // Paused at its start: the play mark lies over the picture.
    EXPECT_TRUE(shown(*shownPage, "chatVideoPlayMark"));
    auto *picture = shownPage->findChild<QWidget *>(QStringLiteral("chatVideoPicture"));
    ASSERT_TRUE(picture && picture->isVisible());
    // The click is sent straight to the picture widget, so the play mark lying over it does not
    // take it.
    QTest::mouseClick(picture, Qt::LeftButton, {}, picture->rect().center());
    EXPECT_TRUE(shownPage->controller().playing());
    EXPECT_FALSE(shown(*shownPage, "chatVideoPlayMark"));
    QTest::mouseClick(picture, Qt::LeftButton, {}, picture->rect().center());
    EXPECT_FALSE(shownPage->controller().playing());
    // Only the last two entries matter, as calls also holds those of the failed player and of the
    // retry's start.
    EXPECT_EQ(script->calls.mid(script->calls.size() - 2), (QStringList{"play", "pause"}));
}

TEST_F(ChatVideoFullscreenTest, APlayerThatAnswersAfterClosingOrThePageIsGoneIsReleased)
{
    script->answerAtOnce.reset();
    // Closing began while the player loaded.
    std::unique_ptr<ChatVideoFullscreenPage> closing(page(request()));
    settle();
    ASSERT_EQ(script->pending.size(), 1);
    // The load is still open here. Its late yes must not make the closing page ready.
    closing->closePage();
    script->answer(0, true);
    settle();
    EXPECT_EQ(script->released, 1);
    EXPECT_FALSE(closing->controller().ready());

    // The page went away while the player loaded.
    auto *gone = page(request());
    settle();
    // Answered loads stay in the list, so the second player's load is number 1.
    ASSERT_EQ(script->pending.size(), 2);
    delete gone;
    // Checked before any events run: deleting the page releases its player on the spot.
    EXPECT_EQ(script->released, 2);
    script->answer(1, true);
    settle();
    EXPECT_EQ(script->released, 2);

    // The page went away while the file was still landing.
    landings.atOnce.reset();
    auto *landing = page(request());
    settle();
    delete landing;
    landings.answerAll();
    settle();
    // Still the two players from the steps above; the third page went away before it had a file to
    // play.
    EXPECT_EQ(script->made, 2);
}

TEST_F(ChatVideoFullscreenTest, PaintsLoadingFailedAndPaused)
{
    ShotFont font;
    // With landings waiting, the page stays in its loading state. That wait is ended by the
    // fixture's destructor, after the page is gone.
    landings.atOnce.reset();
    std::unique_ptr<ChatVideoFullscreenPage> loading(page(request()));
    loading->resize(480, 320);
    loading->show();
    settle();
    EXPECT_TRUE(shotShowsContent(*loading, QStringLiteral("chat_video_fullscreen_loading.png")));

    // Landings still wait here, so the failure comes from the address itself and not from a
    // landing's answer.
    std::unique_ptr<ChatVideoFullscreenPage> failed(page(request(QStringLiteral("data:video/mp4;base64,AAAA"))));
    failed->resize(480, 320);
    failed->show();
    settle();
    EXPECT_TRUE(shotShowsContent(*failed, QStringLiteral("chat_video_fullscreen_failed.png")));

    // This affects later landings only; the loading page's wait stays open.
    landings.atOnce = std::optional<QString>(QStringLiteral("/cache/v.mp4"));
    std::unique_ptr<ChatVideoFullscreenPage> paused(page(request()));
    paused->resize(480, 320);
    paused->show();
    settle();
    // Makes sure that the picture taken next is of the paused state and not of a page still
    // loading.
    ASSERT_TRUE(paused->controller().ready());
    EXPECT_TRUE(shotShowsContent(*paused, QStringLiteral("chat_video_fullscreen_paused.png")));
}

} // namespace
} // namespace orvane::test

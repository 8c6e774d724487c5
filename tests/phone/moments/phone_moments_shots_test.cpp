/*
 * Draws the phone moments pages in a 420 by 860 window, fills them from canned server replies, and
 * hands each to shotShowsContent under a PNG name. The fixture registers the picture and profile
 * routes and builds one MomentsPageArgs that the pages share, along with one tile cache. Each test
 * registers its feed before it makes the page, waits until bodyKey() names the expected body, then
 * gives the event loop more time so that late pictures can land before the shot.
 */
#include "../../desktop/moments/dsk_moments_fixture.h"

#include "phone/moments/moment_comment_sheet.h"
#include "phone/moments/moment_create_page.h"
#include "phone/moments/moment_create_state.h"
#include "phone/moments/moment_detail_page.h"
#include "phone/moments/moment_detail_state.h"
#include "phone/moments/moments_timeline_page.h"
#include "phone/moments/moments_timeline_state.h"
#include "shot.h"
#include "shot_font.h"
#include "social/moment_tile_cache.h"
#include "ui/theme/app_colors.h"

#include <QBuffer>
#include <QListView>
#include <QPainter>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Each index gets its own hue and its number in the middle, so a picture in the wrong tile shows
// in the shot. The hue wraps at 360: index 1 gives 47, and index 8 gives 376 % 360 = 16.
QByteArray shotPicture(int index)
{
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((index * 47) % 360, 120, 220));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(120);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(index));
    // The painter must let go of the image before it is saved; otherwise it would still be active
    // on the image while save() reads it.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Returns a fragment that starts with a comma, to be put after other members of a moment's JSON
// object. {0, 1} gives two items with the urls /img/0.png and /img/1.png; a negative index gives
// an item whose url is only spaces.
QByteArray shotMedia(const QList<int> &images)
{
    QList<QByteArray> items;
    for (int i : images)
        items.append(i < 0 ? QByteArray(R"({"url":"  "})")
                           : R"({"url":"/img/)" + QByteArray::number(i) + R"(.png"})");
    return R"(,"media":[)" + QByteArrayList(items).join(',') + "]";
}

// The phone moments pages as they show, with pictures served by the loopback server.
class PhoneMomentsShots : public ::testing::Test, public MomentsServer
{
protected:
    void SetUp() override
    {
        // Indexes 0 to 8 cover every picture that the feeds below name; a new index in shotMedia()
        // needs a route here too.
        for (int i = 0; i < 9; ++i)
            server.on(QStringLiteral("GET /img/%1.png").arg(i), FakeReply{200, shotPicture(i)});
        server.on(QStringLiteral("GET /api/v1/profile"), FakeReply::ok(R"({"accid":"me","nickname":"小明"})"));
        args.client = core;
        args.account = SessionInfo{QStringLiteral("me"), QStringLiteral("tok"), QStringLiteral("me@example.com")};
        args.theme = ovixBuildTheme(SkinPalette::snow());
        args.timers = &time;
        args.clock = &time;
        args.tiles = &tiles;
        args.markSeen = [] {};
        args.openFriends = [](QWidget *) {};
        time.advanceMicros(Instant(1772366400) * 1000000 + 3 * 3600 * 1000000LL); // 2026-03-01 13:00 UTC
    }

    // Waits until the tile cache holds something. repaint() paints the list viewports at once on
    // every poll instead of leaving it to a queued update. One picture is enough to end the wait,
    // so callers that want the rest must wait longer themselves.
    bool settle(QWidget &page)
    {
        return spinUntil([&] {
            for (auto *list : page.findChildren<QListView *>())
                list->viewport()->repaint();
            return tiles.heldBytes() > 0;
        });
    }

    ShotFont font;
    // The pages reach this cache through the pointer in args. It is a fixture member, so it
    // outlives the pages, which are locals of the test bodies.
    MomentTileCache tiles;
    MomentsPageArgs args;
};

TEST_F(PhoneMomentsShots, TimelineDetailComposeAndSheet)
{
    // The three moments have five, four and one pictures, so the shot takes in three grid shapes.
    // Moment 5 counts three comments but brings only two, which leaves one for the full list. The
    // last argument is the cursor for a next page.
    server.on(kTimelineRoute,
              momentsPage({momentJson(5, "u2",
                                      R"(,"text":"周末去看海 🌊","like_count":3,"like_names":["阿明","小红"],"comment_count":3,)"
                                      R"("latest_comments":[)" + momentCommentJson(1, "u3", "真好看") + ","
                                          + momentCommentJson(2, "u4", "带我一个") + "]" + shotMedia({0, 1, 2, 3, 4})),
                           momentJson(4, "me", R"(,"text":"只给自己看","visibility":"self","liked_by_me":true,"like_count":1)"
                                               + shotMedia({5, 6, 7, 8})),
                           momentJson(3, "u2", shotMedia({1}))},
                          3));
    MomentsTimelinePage timeline(args, MomentsTimelineScope::friends);
    timeline.resize(420, 860);
    timeline.show();
    ASSERT_TRUE(spinUntil([&] { return timeline.bodyKey() == QStringLiteral("momentsList"); }));
    ASSERT_TRUE(settle(timeline));
    // The condition never holds, so this simply runs the event loop for 300 ms while further
    // pictures arrive.
    spinUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(shotShowsContent(timeline, QStringLiteral("phone-moments-timeline.png")));

    server.on(QStringLiteral("GET /api/v1/moments/4"),
              FakeReply::ok(momentJson(4, "me", R"(,"text":"只给自己看","visibility":"self","comment_count":2)"
                                                    + shotMedia({5, 6, 7, 8}))));
    server.on(QStringLiteral("GET /api/v1/moments/4/comments"),
              momentsPage({momentCommentJson(7, "u2", "好看"), momentCommentJson(8, "u3", "羡慕")}));
    MomentDetailPage detail(args, 4, std::nullopt);
    detail.resize(420, 860);
    detail.show();
    ASSERT_TRUE(spinUntil([&] { return detail.bodyKey() == QStringLiteral("momentDetailBody"); }));
    // A plain wait, because settle() looks only at the shared cache, which can already hold bytes
    // from the timeline.
    spinUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(shotShowsContent(detail, QStringLiteral("phone-moments-detail.png")));

    MomentsPageArgs composeArgs = args;
    // The queue sits behind a shared pointer, so copies of the pick function take from the same
    // list: a.png first, then b.png, then nothing.
    auto queue = std::make_shared<QList<PickedLocalFile>>(
        QList<PickedLocalFile>{{QStringLiteral("a.png"), QString(), 0, shotPicture(2), std::nullopt},
                               {QStringLiteral("b.png"), QString(), 0, shotPicture(3), std::nullopt}});
    composeArgs.create.pick = [queue]() -> QCoro::Task<std::optional<PickedLocalFile>> {
        if (queue->isEmpty())
            co_return std::nullopt;
        co_return queue->takeFirst();
    };
    composeArgs.create.compress = [](QByteArray bytes, QString name) -> QCoro::Task<std::pair<QByteArray, QString>> {
        co_return std::pair<QByteArray, QString>(bytes, name);
    };
    composeArgs.uploader = uploader;
    MomentCreatePage compose(composeArgs);
    compose.resize(420, 860);
    compose.show();
    // Each pick runs to its end before the next starts, so the two pictures keep their order.
    runTask(compose.state()->pickImage());
    runTask(compose.state()->pickImage());
    compose.state()->setVisibility(QStringLiteral("self"));
    spinUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(shotShowsContent(compose, QStringLiteral("phone-moments-compose.png")));

    // The sheet opens over the timeline, which is why the shot is taken of the timeline. Nothing
    // is submitted, so the two callbacks only fill the parameters.
    auto sheet = showMomentCommentSheet(
        &timeline, args.theme, [](std::exception_ptr) { return QString(); },
        [](QString) -> QCoro::Task<MomentCommentItem> { co_return MomentCommentItem{}; });
    spinUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_TRUE(shotShowsContent(timeline, QStringLiteral("phone-moments-comment-sheet.png")));
    // Closing the window under the sheet lets its task end; the wait gives it up to two seconds
    // before the locals go.
    timeline.close();
    spinUntil([&] { return sheet.isReady(); }, std::chrono::seconds(2));
}

TEST_F(PhoneMomentsShots, AnEmptyOwnFeed)
{
    // The feed carries no media, so the cache need never hold anything and settle() could run out
    // its time. A fixed wait is used instead.
    server.on(kTimelineRoute, momentsPage({}));
    MomentsTimelinePage timeline(args, MomentsTimelineScope::own);
    timeline.resize(420, 860);
    timeline.show();
    ASSERT_TRUE(spinUntil([&] { return timeline.bodyKey() == QStringLiteral("momentsEmpty"); }));
    spinUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(shotShowsContent(timeline, QStringLiteral("phone-moments-empty.png")));
}

} // namespace
} // namespace orvane::test

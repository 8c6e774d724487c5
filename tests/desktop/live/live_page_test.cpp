#include "desktop/shell/dsk_list_column.h"
#include "live_page_fixture.h"
#include "shot.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// The live home page signed in against the loopback server, on manual time and in-memory
// ports, shown at the main window's minimum size.
class LivePageTest : public LivePageFixture
{
protected:
    LivePageTest()
    {
        server.on(QStringLiteral("GET /api/v1/conversations"),
                  FakeReply::ok(R"({"items":[{"id":7,"conv_type":"p2p","peer":{"accid":"ov2","nickname":"小二"},)"
                                R"("last":{"body":"下午三点对一下方案","at":"2023-11-14T22:10:00Z"},"unread":3},)"
                                R"({"id":8,"conv_type":"team","peer":{"team_id":"41","name":"产品设计组"},)"
                                R"("last":{"body":"收到","at":"2023-11-14T21:00:00Z"}}]})"));
        server.on(QStringLiteral("GET /api/v1/friends"),
                  FakeReply::ok(R"({"items":[{"accid":"ov9","nickname":"九"}],"has_more":false})"));
        server.on(QStringLiteral("GET /api/v1/teams/41"), FakeReply::json(500, "{}"));
        // Opening gives the server's conversation of the asked peer: ov9 is new (12), ov2 is 7.
        server.on(QStringLiteral("POST /api/v1/conversations"), [](const RecordedRequest &request) {
            return request.body.contains("ov9")
                       ? FakeReply::ok(R"({"id":12,"conv_type":"p2p","peer":{"accid":"ov9","nickname":"九"}})")
                       : FakeReply::ok(R"({"id":7,"conv_type":"p2p","peer":{"accid":"ov2","nickname":"小二"}})");
        });
    }

    DskLiveHomePage &showPage() { return makePage(); }
};

TEST_F(LivePageTest, TheShellListsTheServersRowsAndAClickSelectsOne)
{
    DskLiveHomePage &shown = showPage();
    const QStringList expected{"p:ov2", "t:41", "p:ov9"};
    ASSERT_TRUE(spinUntil([&] { return shownKeys() == expected; })) << shownKeys().join(',').toStdString();
    EXPECT_TRUE(trace.lines().join('\n').contains(QStringLiteral("live-home")));
    ASSERT_TRUE(spinUntil([&] { return trace.lines().join('\n').contains(QStringLiteral("live-frame")); }));

    DskRowList *list = shown.shell().listColumn()->rowList();
    const QRect third = list->visualRect(list->model()->index(2, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(third.right() - 20, third.center().y()));
    ASSERT_TRUE(spinUntil([&] { return shown.home().openedRow().has_value(); }));
    EXPECT_EQ(shown.home().selectedKey(), QStringLiteral("p:ov9"));
    EXPECT_EQ(shown.shell().state().inputs().threads->selectedKey, QStringLiteral("p:ov9"));
    EXPECT_EQ(shown.shell().state().list().highlightId(), QStringLiteral("p:ov9"));
    EXPECT_EQ(shown.home().openedRow()->id, 12);

    // Gone, the page stops its live home: the reload timer no longer runs.
    const int lists = server.count(QStringLiteral("GET /api/v1/conversations"));
    page.reset();
    time.advance(DskLiveHome::kReloadPeriod);
    QCoreApplication::processEvents();
    EXPECT_EQ(server.count(QStringLiteral("GET /api/v1/conversations")), lists);
}

// A reload's 401 ends the session while the row menu is open: the home drops the page, and the
// menu goes with it instead of returning into the dead list.
TEST_F(LivePageTest, AnUnauthorisedReloadWhileTheRowMenuIsOpenDropsThePageAndItsMenu)
{
    args.onUnauthorized = [this]() -> QCoro::Task<void> {
        page.release()->deleteLater();
        co_return;
    };
    DskLiveHomePage &shown = showPage();
    ASSERT_TRUE(spinUntil([&] { return shownKeys().size() == 3 && !shown.home().busy(); }));
    server.on(QStringLiteral("GET /api/v1/conversations"), FakeReply::json(401, R"({"code":401,"message":"expired"})"));
    QPointer<QWidget> gone = &shown;
    // The reload is due while the menu is up, whether or not the menu runs a loop of its own.
    QTimer::singleShot(0, &shown, [this] { time.advance(DskLiveHome::kReloadPeriod); });

    DskRowList *list = shown.shell().listColumn()->rowList();
    const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->viewport(), &click);
    QPointer<QMenu> menu = gone ? gone->findChild<QMenu *>(QStringLiteral("dsk-row-menu")) : nullptr;
    EXPECT_TRUE(menu && menu->isVisible()) << "the menu is open once the right click returns";

    ASSERT_TRUE(spinUntil([&] { return gone.isNull(); }));
    EXPECT_TRUE(menu.isNull());
    EXPECT_EQ(page, nullptr);
}

// Set ORVANE_SNAPSHOT_DIR to look at the live home page with the server's rows.
TEST_F(LivePageTest, Shots)
{
    DskLiveHomePage &shown = showPage();
    ASSERT_TRUE(spinUntil([&] { return shownKeys().size() == 3; }));
    EXPECT_TRUE(test::shotShowsContent(shown, QStringLiteral("live-home-page.png")));
    runTask(shown.home().open(QStringLiteral("p:ov2")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::shotShowsContent(shown, QStringLiteral("live-home-page-selected.png")));
}

} // namespace
} // namespace orvane::test

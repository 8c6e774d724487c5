/*
 * Measures what a 2,000-member team costs the member grid on a profile card: expanding it from 19
 * tiles to all of them, and drawing a frame once it is expanded and scrolled. Made-up members are
 * put in card order and turned into tiles, which go to a grid inside a scroll area. Frames are
 * taken with grab(), which renders at once, so the painting falls inside the timed part without
 * waiting for the event loop.
 */
#include "core/api/io_core_client.h"
#include "friends/friend_faces.h"
#include "teams/profile/team_member_grid.h"
#include "teams/profile/team_profile_rules.h"

#include <QApplication>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

namespace orvane {
namespace {

constexpr int kBenchMembers = 2000;

void teamBenchApp()
{
    static int argc = 1;
    static char name[] = "orvane_teams_bench";
    static char *argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

// Member 7 is the owner, so the list does not arrive with its owner first. Every 50th from 0 is a
// manager, 40 in all, and every fourth has a team nickname, 500 in all.
QList<TeamMemberInfo> benchMembers()
{
    QList<TeamMemberInfo> members;
    for (int i = 0; i < kBenchMembers; ++i) {
        TeamMemberInfo member;
        member.accid = QStringLiteral("ov%1").arg(100000 + i);
        member.nickname = QStringLiteral("成员 Member %1").arg(i);
        if (i % 4 == 0)
            member.teamNick = QStringLiteral("群昵称 %1").arg(i);
        member.role = i == 7 ? QStringLiteral("owner") : i % 50 == 0 ? QStringLiteral("manager") : QStringLiteral("member");
        member.avatarUrl = QStringLiteral("/uploads/avatars/%1.640.jpg").arg(i);
        members.append(member);
    }
    return members;
}

// The card's tiles for the first `count` members in strip order, as the page makes them.
QList<TeamGridTile> benchTiles(const QList<TeamMemberInfo> &members, int count, const CoreClient &client)
{
    // Orders the whole list even when only 19 tiles are wanted. The loop indexes the result
    // directly, so count must not exceed its size.
    const QList<TeamMemberInfo> ordered = teamCardMembers(members);
    QList<TeamGridTile> tiles;
    tiles.reserve(count);
    for (int i = 0; i < count; ++i) {
        TeamGridTile tile;
        tile.key = QStringLiteral("teamMember-") + ordered[i].accid;
        tile.accid = ordered[i].accid;
        tile.label = teamMemberLabel(ordered[i]);
        tile.avatarUrl = friendFaceUrl(client, ordered[i].avatarUrl);
        tiles.append(std::move(tile));
    }
    return tiles;
}

// "更多群成员" tapped on a card of 2,000 members: the tiles of every member made, the strip
// laid out anew and the first frame of the card's scrolling list painted.
void BM_TeamStripExpandFirstFrame(benchmark::State &state)
{
    teamBenchApp();
    const QList<TeamMemberInfo> members = benchMembers();
    // Serves only to turn avatar paths into face URLs for the tiles.
    const IoCoreClient client(QStringLiteral("http://127.0.0.1:9"));
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    scroll.resize(420, 760);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(28, 24, 28, 24);
    auto *grid = new TeamMemberGrid(ovixSnowTheme(), {});
    column->addWidget(grid);
    // Takes up the spare height, so that the collapsed grid is not stretched to fill the viewport.
    column->addStretch(1);
    scroll.setWidget(content);
    scroll.show();
    QApplication::processEvents();
    QPixmap frame;
    for (auto _ : state) {
        // Puts the strip back to 19 tiles off the clock and lets the layout settle, so each timed
        // pass starts from the same collapsed card.
        state.PauseTiming();
        grid->setTiles(benchTiles(members, 19, client), true);
        QApplication::processEvents();
        state.ResumeTiming();
        grid->setTiles(benchTiles(members, kBenchMembers, client), true);
        frame = scroll.grab();
        benchmark::DoNotOptimize(frame);
    }
    state.counters["tiles"] = grid->tileCount();
    state.counters["grid_height_px"] = grid->height();
    // The search is recursive, so widgets nested inside other children of the grid count too.
    state.counters["widgets_in_grid"] = double(grid->findChildren<QWidget *>().size());
}

// One frame of the expanded strip scrolled to its middle.
void BM_TeamStripExpandedScrollFrame(benchmark::State &state)
{
    teamBenchApp();
    const QList<TeamMemberInfo> members = benchMembers();
    const IoCoreClient client(QStringLiteral("http://127.0.0.1:9"));
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    scroll.resize(420, 760);
    auto *grid = new TeamMemberGrid(ovixSnowTheme(), {});
    scroll.setWidget(grid);
    scroll.show();
    grid->setTiles(benchTiles(members, kBenchMembers, client), true);
    // Lets the layout settle first: the scroll bar clamps setValue() to its range, which depends
    // on the grid's full height.
    QApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        // Alternates between two positions so that each pass really moves the view: with a grid
        // 40,000 px high, 20,000 and then 20,300.
        scroll.verticalScrollBar()->setValue((step++ % 2 == 0) ? grid->height() / 2 : grid->height() / 2 + 300);
        QPixmap frame = scroll.grab();
        benchmark::DoNotOptimize(frame);
    }
}

BENCHMARK(BM_TeamStripExpandFirstFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TeamStripExpandedScrollFrame)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvane

#include "core/api/io_core_client.h"
#include "core/base/json_in.h"
#include "teams/members/team_members_list.h"
#include "teams/members/team_members_page.h"
#include "teams/members/team_members_state.h"

#include <QApplication>
#include <QPixmap>
#include <benchmark/benchmark.h>

namespace orvane {
namespace {

constexpr int kMembersBenchCount = 2000;
constexpr int kMembersBenchMuted = 1234; // the member whose mute mark the reload flips

void membersBenchApp()
{
    static int argc = 1;
    static char name[] = "orvane_teams_bench";
    static char *argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

// A team of 2,000 as the server lists it, the viewer "ov100000" its owner; a fifth of the
// members with team nicknames, one in fifty a manager.
QByteArray membersBenchReply(bool muted)
{
    QByteArray json = R"({"team_id":"t77","name":"大群","owner_accid":"ov100000","member_count":2000,)"
                      R"("server_extension":"{\"card_disabled\":0}","members":[)";
    for (int i = 0; i < kMembersBenchCount; ++i) {
        const char *role = i == 0 ? "owner" : i % 50 == 0 ? "manager" : "member";
        json += QStringLiteral(R"(%1{"accid":"ov%2","nickname":"成员 Member %3","role":"%4",)"
                               R"("avatar_url":"/uploads/avatars/%3.640.jpg"%5,"chat_banned":%6})")
                    .arg(i == 0 ? "" : ",")
                    .arg(100000 + i)
                    .arg(i)
                    .arg(QString::fromLatin1(role))
                    .arg(i % 5 == 0 ? QStringLiteral(R"(,"team_nick":"群昵称 %1")").arg(i) : QString())
                    .arg(i == kMembersBenchMuted && muted ? "true" : "false")
                    .toUtf8();
    }
    json += "]}";
    return json;
}

TeamProfile membersBenchTeam(const QByteArray &reply)
{
    return parseTeamProfile(*parseJsonIn(reply));
}

// The page without a server: its own load fails at once and the bench hands it the team.
TeamMembersInputs membersBenchInputs(std::shared_ptr<CoreClient> client)
{
    TeamMembersInputs inputs;
    inputs.screens.client = std::move(client);
    inputs.screens.session = SessionInfo{QStringLiteral("ov100000"), QStringLiteral("tok")};
    inputs.teamId = QStringLiteral("t77");
    return inputs;
}

// The page opened over a team of 2,000 as it arrived: rows made, the list laid out and its
// first frame painted.
void BM_TeamMembersFirstShow(benchmark::State &state)
{
    membersBenchApp();
    const TeamProfile team = membersBenchTeam(membersBenchReply(false));
    for (auto _ : state) {
        TeamMembersPage page(membersBenchInputs(nullptr));
        page.resize(420, 760);
        page.show();
        page.state().applyLoaded(team, {});
        QApplication::processEvents();
        QPixmap frame = page.grab();
        benchmark::DoNotOptimize(frame);
    }
    state.counters["rows"] = double(kMembersBenchCount + 3);
}

// A quiet reload over the shown list whose only change is one member's mute mark, as the UI
// thread does it: the transport decodes a reply this long beside it, so what is left is the
// team's records made from the decoded reply, the rows made and compared, the model told and
// the dirty region repainted.
void BM_TeamMembersQuietReloadOneMute(benchmark::State &state)
{
    membersBenchApp();
    const Json replies[2] = {*parseJsonIn(membersBenchReply(false)), *parseJsonIn(membersBenchReply(true))};
    TeamMembersPage page(membersBenchInputs(nullptr));
    page.resize(420, 760);
    page.show();
    page.state().applyLoaded(parseTeamProfile(replies[0]), {});
    QApplication::processEvents();
    TeamMembersModel *model = page.list()->membersModel();
    int resets = 0, changes = 0, inserted = 0;
    QObject::connect(model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    QObject::connect(model, &QAbstractItemModel::dataChanged, [&changes] { ++changes; });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&inserted] { ++inserted; });
    int flip = 1;
    for (auto _ : state) {
        page.state().applyLoaded(parseTeamProfile(replies[flip]), {});
        QApplication::processEvents();
        flip = 1 - flip;
    }
    const double reloads = double(state.iterations());
    state.counters["resets"] = double(resets);
    state.counters["row_changes_per_reload"] = double(changes) / reloads;
    state.counters["inserts"] = double(inserted);
}

// The same reload without the reply's parsing: what the page itself does with the new team.
void BM_TeamMembersQuietReloadApplyOnly(benchmark::State &state)
{
    membersBenchApp();
    const TeamProfile teams[2] = {membersBenchTeam(membersBenchReply(false)), membersBenchTeam(membersBenchReply(true))};
    TeamMembersPage page(membersBenchInputs(nullptr));
    page.resize(420, 760);
    page.show();
    page.state().applyLoaded(teams[0], {});
    QApplication::processEvents();
    int flip = 1;
    for (auto _ : state) {
        page.state().applyLoaded(teams[flip], {});
        QApplication::processEvents();
        flip = 1 - flip;
    }
}

BENCHMARK(BM_TeamMembersFirstShow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TeamMembersQuietReloadOneMute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TeamMembersQuietReloadApplyOnly)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvane

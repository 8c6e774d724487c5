/*
 * Times one search keystroke in the forward picker: filtering 2,000 friends and 500 teams, turning
 * the result into rows and setting them on a model that a shown list view watches. The benchmarks
 * at the end differ only in the pair of queries they hand to one shared function. That function
 * switches between the two queries, so each iteration changes the list instead of setting the same
 * rows again. Friends and teams are generated from their index, which makes every run filter the
 * same data.
 */
#include "core/api/io_core_client.h"
#include "friends/forward_target.h"
#include "friends/forward_target_list.h"

#include <QApplication>
#include <QListView>
#include <benchmark/benchmark.h>
#include <memory>

namespace orvane {
namespace {

constexpr int kBenchFriends = 2000;
constexpr int kBenchTeams = 500;

void forwardBenchApp()
{
    // Static because QApplication keeps referring to argc and argv for as long as it lives; later
    // calls find the application already made.
    static int argc = 1;
    static char name[] = "orvane_friends_bench";
    static char *argv[] = {name, nullptr};
    // Must come before the application is constructed, which is when Qt picks its platform plugin.
    // A value set by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

QList<FriendInfo> benchFriends()
{
    QList<FriendInfo> friends;
    for (int i = 0; i < kBenchFriends; ++i) {
        FriendInfo person;
        // Ids run from ov10 to ov2009.
        person.accid = QStringLiteral("ov%1").arg(i + 10);
        person.nickname = QStringLiteral("联络人 Friend %1").arg(i);
        if (i % 3 == 0)
            person.remark = QStringLiteral("同事 Remark %1").arg(i);
        person.avatarUrl = QStringLiteral("/uploads/avatars/%1.png").arg(i);
        friends.append(person);
    }
    return friends;
}

QList<TeamDirectoryEntry> benchTeams()
{
    QList<TeamDirectoryEntry> teams;
    for (int i = 0; i < kBenchTeams; ++i) {
        TeamDirectoryEntry team;
        team.teamId = QStringLiteral("t%1").arg(i + 1000);
        team.name = QStringLiteral("群 Team %1").arg(i);
        team.memberCount = 3 + i % 200;
        // Every fifth team gets type 3, so 100 of the 500; the others get 2.
        team.conversationType = i % 5 == 0 ? 3 : 2;
        team.avatarUrl = QStringLiteral("/uploads/teams/%1.png").arg(i);
        for (int face = 0; face < 4; ++face)
            team.faces.append(TeamAvatarFace{QStringLiteral("成员%1").arg(face), std::nullopt});
        teams.append(team);
    }
    return teams;
}

// One keystroke in the picker's search: the catalog filtered for the new text, its rows, and
// the list model brought to them under a shown list view. Alternates between typing the
// last character of the query and deleting it again.
void forwardPickerKeystroke(benchmark::State &state, const QString &before, const QString &after)
{
    forwardBenchApp();
    const QList<FriendInfo> friends = benchFriends();
    const QList<TeamDirectoryEntry> teams = benchTeams();
    const IoCoreClient client(QStringLiteral("http://127.0.0.1:9"));
    QListView view;
    view.resize(420, 700);
    ForwardPickerModel model;
    view.setModel(&model);
    view.show();
    QApplication::processEvents();

    auto apply = [&](const QString &query) {
        // ov11 is the id of the friend with index 1, while ov1 belongs to none of the generated
        // friends.
        const ForwardCatalog catalog =
            visibleForwardCatalog(QStringLiteral("ov11"), {}, friends, query, QStringLiteral("ov1"), teams);
        model.setRows(forwardPickRows(catalog, std::nullopt, std::nullopt, std::nullopt, &client));
        return catalog.friends.size() + catalog.teams.size();
    };
    // Puts the model in the starting state outside the timing, so the first timed step is already
    // a real change from before to after.
    apply(before);
    bool typed = false;
    qsizetype shown = 0;
    for (auto _ : state) {
        shown = apply(typed ? before : after);
        typed = !typed;
        benchmark::DoNotOptimize(shown);
    }
    // Counts the rows of whichever query ran last: after for an odd number of iterations, before
    // for an even one.
    state.counters["rows"] = double(model.rowCount());
}

void BM_ForwardPickerFirstKeystroke(benchmark::State &state)
{
    // From the whole list to a one-letter query that keeps a scattered tenth of it.
    forwardPickerKeystroke(state, QString(), QStringLiteral("7"));
}

void BM_ForwardPickerNarrowingKeystroke(benchmark::State &state)
{
    // Ignoring case, 1,111 generated nicknames contain the first text (1, 10-19, 100-199,
    // 1000-1999) and 111 the second (12, 120-129, 1200-1299).
    forwardPickerKeystroke(state, QStringLiteral("friend 1"), QStringLiteral("friend 12"));
}

void BM_ForwardPickerNoMatchKeystroke(benchmark::State &state)
{
    // No generated name, remark or id contains a z.
    forwardPickerKeystroke(state, QString(), QStringLiteral("z"));
}

BENCHMARK(BM_ForwardPickerFirstKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForwardPickerNarrowingKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForwardPickerNoMatchKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvane

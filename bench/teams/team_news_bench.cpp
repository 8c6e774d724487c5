// One team-news badge refresh for an account in 200 teams, 20 of which it owns, against the
// development server. The server runs on a thread of its own, so that the UI thread's longest
// stall is the client's alone.
#include "core/api/auth_api.h"
#include "core/api/io_core_client.h"
#include "core/base/time_source.h"
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_server.h"
#include "im/teams/team_exit_log.h"
#include "teams/news/team_news_badge.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace orvane {
namespace {

// Team indexes 0 to 19 belong to the signed-in user and 20 to 199 to another account, so the badge
// is expected to count 20.
constexpr int kNewsBenchTeams = 200;
constexpr int kNewsBenchOwned = 20;

void newsBenchApp()
{
    static int argc = 1;
    static char name[] = "orvane_team_news_bench";
    static char *argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

// Sleeps between events and tests the condition again only after some were handled, so whatever
// makes it true has to arrive through this thread's event loop. There is no time limit.
void newsBenchSpin(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Turns an asynchronous call into a blocking one by running the event loop until the task has a
// value or has thrown. The caller gets a plain runtime_error in place of the task's own exception.
template<typename T>
T newsBenchWait(QCoro::Task<T> task)
{
    std::optional<T> value;
    bool failed = false;
    // Captures by reference, so the closure and the locals have to outlive the coroutine. They do,
    // because the spin below returns only once one of the two outcomes is set.
    auto waiter = [&]() -> QCoro::Task<void> {
        try {
            value = co_await task;
        } catch (...) {
            failed = true;
        }
    };
    auto running = waiter();
    newsBenchSpin([&] { return value.has_value() || failed; });
    if (!value)
        throw std::runtime_error("call failed");
    return *value;
}

// The longest stretch the UI thread could not answer a 1 ms heartbeat: how long the user
// would have waited for a repaint or a click.
class NewsBenchStalls
{
public:
    NewsBenchStalls()
    {
        beat_.setTimerType(Qt::PreciseTimer);
        beat_.setInterval(1);
        // Each beat closes one gap and starts the next. The timer fires on the thread that made
        // this object, so that is the thread being measured.
        QObject::connect(&beat_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, since_.nsecsElapsed());
            since_.start();
        });
        since_.start();
        beat_.start();
    }
    double longestMs() const { return double(longest_) / 1e6; }

private:
    QTimer beat_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

// Holds what the runs share: the server on its own thread, a signed-in client on the UI thread,
// and the teams. Setup calls go through newsBenchWait(), one after another.
struct NewsBenchBed
{
    NewsBenchBed()
    {
        newsBenchApp();
        // The thread has to be running before the blocking call below, which would otherwise wait
        // forever for an event loop to take it. Moving home there makes that call run on the
        // server's thread.
        thread.start();
        home.moveToThread(&thread);
        bool started = false;
        QMetaObject::invokeMethod(
            &home,
            [&] {
                server = std::make_unique<DevServer>(DevServer::Options{}, systemClock(), systemTimers());
                started = server->start();
                if (started) {
                    for (const char *who : {"u", "b", "d"})
                        server->accounts().create(QStringLiteral("%1@example.com").arg(QLatin1String(who)),
                                                  QStringLiteral("用户") + QLatin1String(who),
                                                  QStringLiteral("Passw0rd!"));
                }
                api = server->apiBase();
            },
            Qt::BlockingQueuedConnection);
        // The outcome is brought back in a flag and thrown here, since Qt does not support
        // exceptions leaving a function run by its event loop.
        if (!started)
            throw std::runtime_error("no development server");
        client = std::make_shared<IoCoreClient>(api);
        user = signIn("u", "device-1");
        const SessionInfo other = signIn("b", "device-2");
        const SessionInfo applicant = signIn("d", "device-3");
        for (int i = 0; i < kNewsBenchTeams; ++i) {
            const bool owned = i < kNewsBenchOwned;
            const TeamProfile team = newsBenchWait(client->createTeam(
                owned ? user.token : other.token, QStringLiteral("群%1").arg(i, 3, 10, QLatin1Char('0')),
                QStringList{owned ? other.accid : user.accid}));
            // Every team the user owns has one request waiting.
            if (owned)
                newsBenchWait(client->applyJoinTeam(applicant.token, team.teamId, QStringLiteral("你好")));
        }
    }

    ~NewsBenchBed()
    {
        // The client goes first, while its server still exists. The server is then destroyed on
        // the thread that built it, which needs that event loop still running, and only after that
        // is the thread stopped and waited for, as a QThread may not be destroyed while running.
        client.reset();
        QMetaObject::invokeMethod(&home, [this] { server.reset(); }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }

    SessionInfo signIn(const char *who, const char *device)
    {
        return newsBenchWait(client->login(kDesktopDeviceName, QStringLiteral("%1@example.com").arg(QLatin1String(who)),
                                           QStringLiteral("Passw0rd!"), QStringLiteral("windows"), QString(),
                                           QLatin1String(device)));
    }

    QThread thread;
    QObject home; // lives on the server's thread
    std::unique_ptr<DevServer> server;
    QString api;
    std::shared_ptr<CoreClient> client;
    SessionInfo user;
};

NewsBenchBed &newsBenchBed()
{
    // Built on first use and kept until exit, so the 200 teams are made once. The application is
    // completed inside this constructor and is therefore destroyed after the bed, whose destructor
    // still uses Qt.
    static NewsBenchBed bed;
    return bed;
}

void BM_TeamNewsBadgeRefresh(benchmark::State &state)
{
    NewsBenchBed &bed = newsBenchBed();
    TeamExitLog ledger;
    TeamNewsBadge badge(ledger);
    // The poll's timer is never due during a run.
    badge.bind(bed.user.accid, bed.client, bed.user.token, systemTimers(), false);
    // Waits out the load that follows bind(), so the timed passes measure refreshes alone and the
    // count can be checked first.
    newsBenchSpin([&] { return !badge.loading(); });
    if (badge.count() != kNewsBenchOwned)
        state.SkipWithError("the badge did not count one request per owned team");
    double longest = 0;
    for (auto _ : state) {
        NewsBenchStalls stalls;
        // The task is kept in a variable until the pass ends, and loading() tells when the refresh
        // is over. Each pass has its own stall meter; the counter keeps the worst of all passes.
        auto refreshing = badge.refresh();
        newsBenchSpin([&] { return !badge.loading(); });
        longest = std::max(longest, stalls.longestMs());
    }
    state.counters["count"] = badge.count();
    state.counters["longest_ui_stall_ms"] = longest;
    badge.unbind();
}
BENCHMARK(BM_TeamNewsBadgeRefresh)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace orvane


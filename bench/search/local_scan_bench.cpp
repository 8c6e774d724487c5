/*
 * Times a local message search over a store of 50 × 300 = 15,000 messages. The store is filled
 * once: messages sent on the service side reach the client as signals, and these are counted until
 * all have come before the read port is made. Login, delivery and the scan itself are all waited
 * for by pumping the Qt event loop on the calling thread, so the application object has to exist
 * before the world is built.
 */
#include "im/read/nim_read_port.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_login_service.h"
#include "imsdk/nim_message_service.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_standin/standin_nim_sdk.h"
#include "search/local_message_scan.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <memory>
#include <optional>

namespace orvane {
namespace {

constexpr int kScanBenchPeers = 50;
constexpr int kScanBenchMessages = 300;

void scanBenchApp()
{
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // are static like the application itself.
    static int argc = 1;
    static char name[] = "orvane_search_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// Pumps events until the condition holds, or gives up with false after 120 s. The condition is
// tested first, so one that already holds processes no events.
template<typename Condition>
bool scanBenchSpin(Condition condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 120'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

template<typename T>
std::optional<T> scanBenchRun(QCoro::Task<T> task)
{
    std::optional<T> out;
    bool done = false;
    // The task and both references are parameters, not captures: parameters are kept in the
    // coroutine's frame, while captures would go with the temporary lambda at the end of this
    // statement, when the coroutine may still be suspended.
    [](QCoro::Task<T> t, std::optional<T> &value, bool &finished) -> QCoro::Task<void> {
        value = co_await std::move(t);
        finished = true;
    }(std::move(task), out, done);
    if (!scanBenchSpin([&] { return done; }))
        return std::nullopt;
    return out;
}

// ov1 signed in on an in-process client whose local store holds 50 conversations of 300
// recent text messages each; every tenth message holds the word searched for.
class ScanBenchWorld
{
public:
    ScanBenchWorld()
        : service_(std::make_shared<ImServiceSide>(QStringLiteral("app-key-bench"), systemClock(), permissiveServiceRules())),
          sdk_(service_, systemTimers())
    {
        service_->accounts().add(QStringLiteral("ov1"), QStringLiteral("tok-ov1"));
        for (int peer = 0; peer < kScanBenchPeers; ++peer)
            service_->accounts().add(peerName(peer), QStringLiteral("tok"));
        NimInitOptions options;
        options.appKey = QStringLiteral("app-key-bench");
        options.sdkRootDir = QStringLiteral("/tmp/nim-search-bench");
        ok_ = scanBenchRun(sdk_.initialize(options)).has_value()
            && scanBenchRun(sdk_.loginService().login(QStringLiteral("ov1"), QStringLiteral("tok-ov1"), {})).has_value();
        int received = 0;
        // Connected before the first send so that no delivery is missed. The lambda refers to a
        // local of this constructor, hence the disconnect before the constructor returns.
        const QMetaObject::Connection counting = QObject::connect(&sdk_.messageService(), &NimMessageService::messagesReceived, [&](const QList<NimMessage> &messages) {
            received += int(messages.size());
        });
        for (int n = 0; n < kScanBenchMessages; ++n) {
            for (int peer = 0; peer < kScanBenchPeers; ++peer) {
                NimMessage message;
                // n = 0, 10, … 290 carry the word: 30 messages per peer, 1,500 in all. It is
                // written with a capital here and searched for in lower case.
                message.text = n % 10 == 0 ? QStringLiteral("约好周末 Needle %1").arg(n) : QStringLiteral("普通消息 %1").arg(n);
                // After the first failed send, ok_ stops the remaining sends and also the wait
                // below.
                ok_ = ok_ && service_->messages().send(peerName(peer), {}, peerName(peer) + QStringLiteral("|1|ov1"), message).ok();
            }
        }
        ok_ = ok_ && scanBenchSpin([&] { return received >= kScanBenchPeers * kScanBenchMessages; });
        QObject::disconnect(counting);
        NimReadPortDeps deps;
        deps.sdk = &sdk_;
        port_ = createNimReadPort(deps);
    }

    bool ok() const { return ok_; }
    NimReadPort &port() { return *port_; }

private:
    static QString peerName(int peer) { return QStringLiteral("peer%1").arg(peer); }

    // The order matters: sdk_ is built from service_, and port_ is given a pointer to sdk_, so it
    // is declared last and destroyed first.
    std::shared_ptr<ImServiceSide> service_;
    StandInNimSdk sdk_;
    std::shared_ptr<SdkNimReadPort> port_;
    bool ok_ = false;
};

void BM_LocalScanFiftyConversations(benchmark::State &state)
{
    scanBenchApp();
    // Static, so filling the store happens once and outside the timed loop.
    static ScanBenchWorld world;
    if (!world.ok()) {
        state.SkipWithError("the local store could not be filled");
        return;
    }
    int scanned = 0;
    for (auto _ : state) {
        const std::optional<LocalMessageScan> scan =
            scanBenchRun(scanLocalMessages(world.port(), QStringLiteral("needle"), QStringLiteral("ov1")));
        if (!scan) {
            state.SkipWithError("the scan did not finish");
            return;
        }
        scanned = scan->messagesScanned;
        benchmark::DoNotOptimize(scan->hits.constData());
    }
    state.counters["messages"] = scanned;
    // Items are messages, so the rate reads as messages per second; the count is the one the last
    // scan reported.
    state.SetItemsProcessed(state.iterations() * scanned);
}
BENCHMARK(BM_LocalScanFiftyConversations)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace orvane

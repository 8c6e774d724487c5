// The IM service over the wire: the round trip of a message from one client's send to the
// peer's receive stream, sustained delivery with 2 and with 50 connected clients, and the
// memory the service holds for 10,000 stored messages.
#include "core/base/time_source.h"
#include "imsdk/nim_conversation.h"
#include "imsdk/nim_login_service.h"
#include "imsdk/nim_message_service.h"
#include "imsdk_client/client_nim_sdk.h"
#include "imsdk_client/net/websocket_service_link.h"
#include "imsdk_host/im_service_host.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_limits.h"
#include "imsdk_service/service_messages.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <memory>
#include <vector>

namespace orvane {
namespace {

QString benchAppKey() { return QStringLiteral("bench-app-key"); }
QString benchAccount(int n) { return QStringLiteral("bench%1").arg(n); }

// Spins the event loop until the condition holds (false after 30 s).
template<typename Condition>
bool benchSpinUntil(Condition condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 30'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A service on a loopback port with `clients` signed-in clients, client i as account i.
class BenchNetwork
{
public:
    explicit BenchNetwork(int clients, const QString &storePath = {})
        : service_(std::make_shared<ImServiceSide>(benchAppKey(), systemClock(), permissiveServiceRules(), storePath))
    {
        for (int n = 0; n < clients; ++n)
            service_->accounts().add(benchAccount(n), QStringLiteral("tok-%1").arg(n));
        // The per-connection cap guards the service from one client; this measures the service.
        service_->limits().setConnectionRequestsPerSecond(1'000'000);
        host_ = std::make_unique<ImServiceHost>(service_, systemTimers());
        host_->listen();
        for (int n = 0; n < clients; ++n) {
            auto link = std::make_unique<WebSocketServiceLink>(QUrl(host_->imUrl()), systemTimers());
            auto sdk = std::make_unique<ClientNimSdk>(std::move(link), systemClock(), systemTimers());
            NimInitOptions options;
            options.appKey = benchAppKey();
            options.keepDatabaseInMemory = true;
            QCoro::waitFor(sdk->initialize(options));
            const NimStatus login =
                QCoro::waitFor(sdk->loginService().login(benchAccount(n), QStringLiteral("tok-%1").arg(n), {}));
            if (!login.ok())
                qFatal("bench sign-in failed: %d", login.code);
            QObject::connect(&sdk->messageService(), &NimMessageService::messagesReceived,
                             [this](const QList<NimMessage> &messages) { received_ += messages.size(); });
            clients_.push_back(std::move(sdk));
        }
    }
    ~BenchNetwork() { clients_.clear(); }

    ClientNimSdk &client(int n) { return *clients_[std::size_t(n)]; }
    int size() const { return int(clients_.size()); }
    qint64 received() const { return received_; }

    // Sends a text from client `from` to the next client, without waiting for the answer.
    QCoro::Task<NimResult<NimSendMessageResult>> send(int from, int n)
    {
        NimMessage message;
        message.messageType = NimMessageType::Text;
        message.messageClientId = QStringLiteral("c-%1-%2").arg(from).arg(n);
        message.text = QStringLiteral("message %1").arg(n);
        const QString to = benchAccount((from + 1) % size());
        return client(from).messageService().sendMessage(
            message, joinNimConversationId(benchAccount(from), NimConversationType::P2p, to));
    }

private:
    std::shared_ptr<ImServiceSide> service_;
    std::unique_ptr<ImServiceHost> host_;
    std::vector<std::unique_ptr<ClientNimSdk>> clients_;
    qint64 received_ = 0;
};

void BM_MessageRoundTrip(benchmark::State &state)
{
    BenchNetwork network(2);
    std::vector<double> micros;
    int n = 0;
    for (auto _ : state) {
        const qint64 before = network.received();
        QElapsedTimer clock;
        clock.start();
        auto sending = network.send(0, n++);
        benchSpinUntil([&] { return network.received() > before; });
        micros.push_back(double(clock.nsecsElapsed()) / 1000.0);
        QCoro::waitFor(std::move(sending));
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}
BENCHMARK(BM_MessageRoundTrip)->Iterations(500)->Unit(benchmark::kMicrosecond);

// Every client sends `perClient` messages as fast as answers come back; the time runs until
// every peer has received them all.
// range(1) = 1: the service keeps its state in a file, each request committed before its answer.
void BM_SustainedDelivery(benchmark::State &state)
{
    const int clients = int(state.range(0));
    const int perClient = 2000 / clients;
    QTemporaryDir folder;
    BenchNetwork network(clients, state.range(1) ? folder.filePath(QStringLiteral("im.db")) : QString());
    qint64 delivered = 0;
    for (auto _ : state) {
        const qint64 before = network.received();
        std::vector<QCoro::Task<NimResult<NimSendMessageResult>>> sends;
        for (int n = 0; n < perClient; ++n) {
            for (int from = 0; from < clients; ++from)
                sends.push_back(network.send(from, n));
        }
        const qint64 total = qint64(perClient) * clients;
        benchSpinUntil([&] { return network.received() - before >= total; });
        for (auto &task : sends)
            QCoro::waitFor(std::move(task));
        delivered += total;
    }
    state.counters["messages_per_s"] = benchmark::Counter(double(delivered), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SustainedDelivery)->ArgsProduct({{2, 50}, {0, 1}})->ArgNames({"clients", "stored"})->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The heap in use: resident size would hide what earlier runs freed and this one reuses.
qint64 heapInUse() { return qint64(mallinfo2().uordblks); }

// The service's memory for 10,000 stored one-to-one messages between 100 accounts.
void BM_ServiceMemory10kMessages(benchmark::State &state)
{
    for (auto _ : state) {
        const qint64 before = heapInUse();
        auto service = std::make_shared<ImServiceSide>(benchAppKey(), systemClock(), permissiveServiceRules());
        for (int n = 0; n < 100; ++n)
            service->accounts().add(benchAccount(n), QStringLiteral("tok-%1").arg(n));
        for (int n = 0; n < 10'000; ++n) {
            NimMessage message;
            message.messageType = NimMessageType::Text;
            message.messageClientId = QStringLiteral("m-%1").arg(n);
            message.text = QStringLiteral("a message of an ordinary length, number %1").arg(n);
            const QString from = benchAccount(n % 100);
            const QString to = benchAccount((n + 1) % 100);
            service->messages().send(from, {}, joinNimConversationId(from, NimConversationType::P2p, to), message);
        }
        state.counters["service_MiB"] = double(heapInUse() - before) / (1024.0 * 1024.0);
        benchmark::DoNotOptimize(service);
    }
}
BENCHMARK(BM_ServiceMemory10kMessages)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvane

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

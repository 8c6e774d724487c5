// The read model (ChatReadProvider over a signed-in NimSession) served by the development
// server in this process: one account with 1,000 one-to-one conversations, one of them with
// a 10,000-message history. The store is seeded through the IM service directly; seeding and
// the sign-in of a warm client are outside the timed loops.
#include "core/api/auth_api.h"
#include "core/api/io_core_client.h"
#include "core/base/time_source.h"
#include "devserver/client/dev_im_client.h"
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_server.h"
#include "im/read/read_model_peer_names.h"
#include "imsdk/nim_message.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_limits.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_messages.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <benchmark/benchmark.h>
#include <memory>

namespace orvane {
namespace {

constexpr int kServedPeers = 1'000;
constexpr int kServedHistory = 10'000;

// The seeded server, made once for every benchmark of this file.
struct ServedWorld
{
    DevServer server{DevServer::Options{}, systemClock(), systemTimers()};
    std::unique_ptr<IoCoreClient> api;
    QString accid;
    QString token;
    QString historyPeer;
};

std::unique_ptr<ServedWorld> &servedWorldSlot()
{
    static std::unique_ptr<ServedWorld> world;
    return world;
}

ServedWorld &servedWorld()
{
    std::unique_ptr<ServedWorld> &world = servedWorldSlot();
    if (world)
        return *world;
    world = std::make_unique<ServedWorld>();
    // The server's sockets must go while the application object is still there.
    qAddPostRoutine([] { servedWorldSlot().reset(); });
    if (!world->server.start())
        qFatal("the development server did not start");
    const QString email = QStringLiteral("reader@example.test");
    const QString password = QStringLiteral("Bench1!pass");
    const std::optional<DevAccount> self = world->server.accounts().create(email, QStringLiteral("读者"), password);
    if (!self)
        qFatal("the bench account was not made");
    world->accid = self->accid;
    ImServiceSide &im = world->server.im();
    // Paging back as fast as the loop can asks more than the service's 200 requests a second
    // on one link (it answers 416); the bench measures the reads, not that limit.
    im.limits().setConnectionRequestsPerSecond(1'000'000);
    // Peers exist in the IM service only: a product account each would cost a password hash.
    for (int i = 0; i < kServedPeers; ++i) {
        const QString peer = QStringLiteral("peer%1").arg(i, 4, 10, QLatin1Char('0'));
        im.accounts().add(peer, QStringLiteral("tok-") + peer, QStringLiteral("对方") + QString::number(i));
        const int count = i == 0 ? kServedHistory : 1 + i % 3;
        for (int m = 0; m < count; ++m) {
            NimMessage message;
            message.text = QStringLiteral("消息 %1").arg(m);
            const QString from = m % 2 == 0 ? peer : self->accid;
            const QString to = m % 2 == 0 ? self->accid : peer;
            if (!im.messages().send(from, {}, from + QStringLiteral("|1|") + to, message).ok())
                qFatal("seeding a message failed");
        }
    }
    world->historyPeer = QStringLiteral("peer0000");
    world->api = std::make_unique<IoCoreClient>(world->server.apiBase());
    const SessionInfo session = QCoro::waitFor(world->api->login(QStringLiteral("Windows 电脑"), email, password,
                                                                QStringLiteral("windows"), QString(), QString()));
    world->token = session.token;
    return *world;
}

// Signs a new client in and waits for its first sync.
std::unique_ptr<DevImClient> signInServed(ServedWorld &world, OvixDataSource source)
{
    auto client = std::make_unique<DevImClient>();
    if (!signInDevImClient(*client, world.server, world.accid, world.token, systemClock(), systemTimers()))
        qFatal("the first sync never finished");
    QCoro::waitFor(client->sources.setRuntime(source));
    return client;
}

OvixDataSource servedSource(const benchmark::State &state) { return static_cast<OvixDataSource>(state.range(0)); }

void servedLabel(benchmark::State &state, const DevImClient &client)
{
    const std::optional<OvixDataSource> served = client.provider->cachedSource();
    state.SetLabel((QStringLiteral("asked ") + ovixDataSourceName(servedSource(state)) + QStringLiteral(", served ") +
                    (served ? ovixDataSourceName(*served) : QStringLiteral("none")))
                       .toStdString());
}

// Cold: a new client signs in, syncs and loads the list; the sign-in and sync are timed too.
void BM_ServedListColdWithSignIn(benchmark::State &state)
{
    ServedWorld &world = servedWorld();
    qsizetype rows = 0;
    for (auto _ : state) {
        auto client = signInServed(world, servedSource(state));
        rows = QCoro::waitFor(client->provider->listConversations(world.token, world.accid)).size();
        state.PauseTiming();
        servedLabel(state, *client);
        client.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}

// Cold list alone: the first list load of a client whose sign-in sync has just finished.
void BM_ServedListFirstAfterSync(benchmark::State &state)
{
    ServedWorld &world = servedWorld();
    qsizetype rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto client = signInServed(world, servedSource(state));
        state.ResumeTiming();
        rows = QCoro::waitFor(client->provider->listConversations(world.token, world.accid)).size();
        state.PauseTiming();
        servedLabel(state, *client);
        client.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}

// Warm: the same client loads the list again (as after a refresh signal).
void BM_ServedListWarm(benchmark::State &state)
{
    ServedWorld &world = servedWorld();
    auto client = signInServed(world, servedSource(state));
    QCoro::waitFor(client->provider->listConversations(world.token, world.accid));
    qsizetype rows = 0;
    for (auto _ : state)
        rows = QCoro::waitFor(client->provider->listConversations(world.token, world.accid)).size();
    servedLabel(state, *client);
    state.counters["rows"] = double(rows);
}

std::optional<ConversationSummary> servedHistoryRow(ServedWorld &world, DevImClient &client)
{
    for (const ConversationSummary &row :
         QCoro::waitFor(client.provider->listConversations(world.token, world.accid))) {
        if (row.peer.accid == world.historyPeer)
            return row;
    }
    return std::nullopt;
}

// A page, or none when every source failed (QCoro::waitFor would lose the exception).
QCoro::Task<std::optional<MessagesPage>> servedPage(ChatReadProvider *provider, QString token,
                                                    ConversationSummary row, MessagePageQuery query)
{
    try {
        co_return co_await provider->listMessages(token, row, query);
    } catch (...) {
        co_return std::nullopt;
    }
}

// Pages back through the 10,000-message history, 50 at a time as the chat screen asks,
// until the source has no more; range(1) 1 reads the newest page only.
void BM_ServedHistory(benchmark::State &state)
{
    ServedWorld &world = servedWorld();
    auto client = signInServed(world, servedSource(state));
    const std::optional<ConversationSummary> row = servedHistoryRow(world, *client);
    if (!row) {
        state.SkipWithError("the history conversation is not listed");
        return;
    }
    const bool firstOnly = state.range(1) == 1;
    qsizetype messages = 0;
    int pages = 0;
    for (auto _ : state) {
        ChatHistory held;
        MessagePageQuery query;
        query.limit = ChatReadProvider::kDefaultPageLimit;
        pages = 0;
        for (;;) {
            const std::optional<MessagesPage> read =
                QCoro::waitFor(servedPage(client->provider.get(), world.token, *row, query));
            if (!read) {
                state.SkipWithError("a page failed on every source");
                return;
            }
            const MessagesPage &page = *read;
            ++pages;
            held = shareChatMessages(page.items) + held;
            if (firstOnly || page.items.isEmpty())
                break;
            if (!page.hasMore)
                break;
            query.before = page.items.front().sentAt;
            query.beforeId = page.items.front().id;
            query.held = held;
        }
        messages = held.size();
    }
    state.SetLabel((QStringLiteral("served ") +
                    ovixDataSourceName(client->provider->stickySourceOf(readModelConversationKey(*row)).value_or(servedSource(state))))
                       .toStdString());
    state.counters["messages"] = double(messages);
    state.counters["pages"] = pages;
}

void servedSources(benchmark::internal::Benchmark *bench)
{
    for (const OvixDataSource source : {OvixDataSource::Auto, OvixDataSource::Nim, OvixDataSource::Core})
        bench->Arg(static_cast<int>(source));
}

void servedHistorySources(benchmark::internal::Benchmark *bench)
{
    for (const OvixDataSource source : {OvixDataSource::Auto, OvixDataSource::Nim, OvixDataSource::Core}) {
        bench->Args({static_cast<int>(source), 1});
        bench->Args({static_cast<int>(source), 0});
    }
}

BENCHMARK(BM_ServedListColdWithSignIn)->Apply(servedSources)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ServedListFirstAfterSync)->Apply(servedSources)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ServedListWarm)->Apply(servedSources)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ServedHistory)->Apply(servedHistorySources)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace orvane

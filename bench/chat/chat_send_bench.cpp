/*
 * Measures how long the chat page takes to send a text, first up to the pending bubble and then up
 * to the end of the send. Both benchmarks share one bed, built on first use ahead of the timed
 * loop: it starts a development server, logs two accounts in, makes them friends and opens a page
 * on their conversation. Server calls are coroutines, so the code turns the Qt event loop on the
 * calling thread until the awaited one has ended.
 */
#include "chat/screens/chat_page_state.h"
#include "core/api/auth_api.h"
#include "core/api/io_core_client.h"
#include "core/api/live_link.h"
#include "core/base/time_source.h"
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_server.h"

#include <QApplication>
#include <QEventLoop>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace orvane {
namespace {

void sendBenchApp()
{
    // QApplication keeps references to argc and argv, so they are static like the app and outlive
    // this call.
    static int argc = 1;
    static char name[] = "orvane_chat_send_bench";
    static char *argv[] = {name, nullptr};
    // The platform is picked when the application is constructed, so the default has to be set
    // first; a value already in the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

// Runs the event loop until the condition holds; the condition only changes in an event.
void sendBenchSpin(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Makes an asynchronous call blocking: a small coroutine awaits the task and records a value or a
// failure, and the event loop spins until one of them is there. The task's own exception is
// dropped; the caller gets a runtime_error instead.
template<typename T>
T sendBenchWait(QCoro::Task<T> task)
{
    std::optional<T> value;
    bool failed = false;
    // The coroutine reaches its captures through this lambda object, so the lambda has to be a
    // named local that outlives the spin.
    auto waiter = [&]() -> QCoro::Task<void> {
        try {
            value = co_await task;
        } catch (...) {
            failed = true;
        }
    };
    auto running = waiter();
    sendBenchSpin([&] { return value.has_value() || failed; });
    if (!value)
        throw std::runtime_error("call failed");
    return *value;
}

QCoro::Task<MessagesPage> sendBenchEmptyPage(QString, ConversationSummary, MessagePageQuery)
{
    co_return MessagesPage{};
}

// Two accounts on a development server over loopback and an open chat page between them
// that posts its texts to the product server.
struct SendBenchBed
{
    SendBenchBed()
    {
        sendBenchApp();
        server = std::make_unique<DevServer>(DevServer::Options{}, systemClock(), systemTimers());
        if (!server->start())
            throw std::runtime_error("no development server");
        server->accounts().create(QStringLiteral("a@example.com"), QStringLiteral("甲"), QStringLiteral("Passw0rd!"));
        const auto bob = server->accounts().create(QStringLiteral("b@example.com"), QStringLiteral("乙"),
                                                   QStringLiteral("Passw0rd!"));
        client = std::make_shared<IoCoreClient>(server->apiBase());
        const SessionInfo alice = sendBenchWait(client->login(kDesktopDeviceName, QStringLiteral("a@example.com"),
                                                              QStringLiteral("Passw0rd!"), QStringLiteral("windows"),
                                                              QString(), QStringLiteral("device-1")));
        // Only friends start a conversation.
        const SessionInfo bobSession = sendBenchWait(client->login(
            kDesktopDeviceName, QStringLiteral("b@example.com"), QStringLiteral("Passw0rd!"), QStringLiteral("windows"),
            QString(), QStringLiteral("device-2")));
        const qint64 asked = sendBenchWait(client->friendRequestCreate(alice.token, std::nullopt, bob->accid)).id;
        sendBenchWait(client->friendRequestAccept(bobSession.token, asked));
        ChatPageParams params;
        link.setCoreClient(client);
        params.link = &link;
        params.session = alice;
        params.conversation = sendBenchWait(client->openConversation(alice.token, bob->accid));
        params.poll = false;
        params.desktop = true;
        ChatPageServices services;
        services.readPage = &sendBenchEmptyPage;
        services.directSend = false;
        services.sensitiveLexicon = [] { return std::shared_ptr<const SensitiveLexicon>(); };
        page = std::make_unique<ChatPageState>(std::move(params), std::move(services));
        page->initState();
        // Loading must be over before the bed is handed out, or the first timed send would compete
        // with it.
        sendBenchSpin([this] { return !page->loading(); });
    }

    std::unique_ptr<DevServer> server;
    std::shared_ptr<IoCoreClient> client;
    HeldLiveLink link;
    // Declared after link, whose address it is given, so that it would be destroyed first.
    std::unique_ptr<ChatPageState> page;
};

SendBenchBed &sendBenchBed()
{
    // Never deleted, so both benchmarks send into the same conversation and no page is torn down
    // at exit.
    static SendBenchBed *bed = new SendBenchBed;
    return *bed;
}

// From pressing send to the pending bubble in the page's list: the UI thread's share.
void BM_SendToPendingBubble(benchmark::State &state)
{
    SendBenchBed &bed = sendBenchBed();
    for (auto _ : state) {
        bed.page->setInput(QStringLiteral("今天下午三点的评审会改到四点，记得带上样机。"));
        // send() runs on this thread up to its first suspension; what it does after that falls
        // outside the timed part.
        auto sending = bed.page->send();
        benchmark::DoNotOptimize(bed.page->messages().size());
        state.PauseTiming();
        // Lets the send finish untimed, so the next round starts with none in flight.
        sendBenchSpin([&] { return !bed.page->sending(); });
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SendToPendingBubble)->Unit(benchmark::kMicrosecond)->Iterations(200);

// From pressing send to the sent copy in the list, over loopback to the development server.
void BM_SendToSentCopy(benchmark::State &state)
{
    SendBenchBed &bed = sendBenchBed();
    for (auto _ : state) {
        bed.page->setInput(QStringLiteral("晚上一起吃饭吗？"));
        auto sending = bed.page->send();
        sendBenchSpin([&] { return !bed.page->sending(); });
    }
}
BENCHMARK(BM_SendToSentCopy)->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace
} // namespace orvane

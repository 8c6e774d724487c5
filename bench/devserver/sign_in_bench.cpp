// Against the development server in this process: from the password sign-in of the product
// API to a signed-in IM client whose first sync has finished ("IM-ready").
#include "core/api/auth_api.h"
#include "core/api/io_core_client.h"
#include "core/base/time_source.h"
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_server.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_login_service.h"
#include "imsdk_client/nim_sdk_factory.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace orvane {
namespace {

// Each iteration walks the whole chain: password login, IM token fetch, a new SDK instance, IM
// login, then waiting for the first sync. The server, the account and the API client are made once
// before the loop, so their cost is not measured.
void BM_SignInToImReady(benchmark::State &state)
{
    DevServer::Options options;
    DevServer server(options, systemClock(), systemTimers());
    if (!server.start())
        qFatal("the development server did not start");
    const QString email = QStringLiteral("bench@example.test");
    const QString password = QStringLiteral("Bench1!pass");
    server.accounts().create(email, QStringLiteral("压测"), password);
    IoCoreClient api(server.apiBase());
    for (auto _ : state) {
        const SessionInfo session = QCoro::waitFor(api.login(QStringLiteral("Windows 电脑"), email, password,
                                                             QStringLiteral("windows"), QString(), QString()));
        const NimLoginCredential credential = QCoro::waitFor(api.fetchNimToken(session.token, false));
        auto sdk = createNimSdkFor(server.imLinkUrl(), {}, systemClock(), systemTimers());
        NimInitOptions init;
        init.appKey = options.appKey;
        init.keepDatabaseInMemory = true;
        QCoro::waitFor(sdk->initialize(init));
        bool synced = false;
        // Connected before the login starts, so a sync that finishes while the login is still
        // awaited sets the flag too.
        QObject::connect(&sdk->localConversationService(), &NimConversationService::syncFinished,
                         [&synced] { synced = true; });
        const NimStatus login = QCoro::waitFor(sdk->loginService().login(credential.accid, credential.token, {}));
        if (!login.ok())
            qFatal("IM sign-in failed: %d", login.code);
        QElapsedTimer limit;
        limit.start();
        // Handles events in slices of at most 5 ms and looks at the flag and the 30 s limit
        // between slices.
        while (!synced && limit.elapsed() < 30'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Tearing the SDK down is not part of getting ready, so the clock stops for it. The
        // explicit reset also ends the SDK before synced goes out of scope; synced is declared
        // later, so it would otherwise die first while the connected handler still refers to it.
        state.PauseTiming();
        sdk.reset();
        state.ResumeTiming();
    }
}
// Wall-clock time is reported because much of a sign-in is waiting, which CPU time would leave
// out.
BENCHMARK(BM_SignInToImReady)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace orvane

// Has its own main because the coroutine waits and processEvents need an application object, which
// must exist before any benchmark runs and outlive them all.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

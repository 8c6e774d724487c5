// The home state against the development server: a session saved by an earlier run is
// restored, refreshed and signed in to the IM service.
#include "e2e_fixture.h"

#include "app/entry/app_services.h"
#include "app/home/home_controller.h"
#include "ui/prefs/font_weight_store.h"
#include "ui/prefs/skin_controller.h"
#include "ui/prefs/skin_store.h"
#include "app/session/auth_session_controller.h"
#include "app/session/session_store.h"
#include "desktop/boot/boot_trace.h"
#include "im/read/nim_read_port.h"
#include "im/read/roaming_sync.h"
#include "im/session/nim_db_key.h"
#include "im/session/nim_session.h"
#include "im/session/nim_token_store.h"
#include "im/stores/data_source_store.h"
#include "im/stores/stick_top_store.h"
#include "imsdk_client/nim_sdk_factory.h"
#include "network_threads.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"
#include "sensitive/sensitive_runtime.h"

#include <QTemporaryDir>
#include <algorithm>

namespace orvane::test {
namespace {

using HomeEndToEndTest = EndToEndTest;

// The home is assembled by hand around stores that share one in-memory storage, and the outcome is
// read from the boot trace: the checks begin once a trace line tells how the IM sign-in ended.
TEST_F(HomeEndToEndTest, ASavedSessionIsRestoredRefreshedAndSignedInToIm)
{
    const SessionInfo account = registerAccount(QStringLiteral("home-e2e@example.org"));
    ASSERT_FALSE(account.token.isEmpty());

    // What an earlier run left in the secure storage.
    auto storage = std::make_shared<MemorySecureStorage>();
    // Locals are destroyed in reverse order, so declaring the directory this early keeps it on
    // disk until the IM session and the sensitive-word runtime below, which are given paths inside
    // it, are gone.
    QTemporaryDir folder;
    AppServices services;
    services.config.apiBase = server->apiBase();
    services.sessionStore = createSessionStore(storage);
    // The test hands the account to the home only through this store, so the save has to finish
    // before start().
    runTask(services.sessionStore->save(account));
    services.skinStore = createSkinStore(storage);
    services.fontWeightStore = createFontWeightStore(storage);
    services.skin = std::make_unique<SkinController>(services.skinStore);
    services.fontWeight = std::make_unique<FontWeightController>(services.fontWeightStore);
    services.dataSources = createDataSourceStore(storage);
    services.stickTop = createStickTopStore(storage);
    services.nimSdk = createNimSdkFor(server->imLinkUrl(), {}, time, time);
    services.readPort = createNimReadPort(*services.nimSdk);
    services.roamSync = createRoamSync(*services.nimSdk);

    // Lent to the session as a raw pointer through deps, so it is declared before every owner of
    // the session in this scope and outlives them.
    NimDatabaseKey databaseKey(storage);
    NimSessionDeps deps;
    deps.sdk = services.nimSdk.get();
    deps.tokens = createNimTokenCache(storage);
    deps.databaseKey = &databaseKey;
    deps.appKey = [] { return QString::fromLatin1(DevServer::kDevAppKey); };
    deps.dbRoot = [&folder](bool encrypted) { return nimDbRootUnder(folder.path(), encrypted); };
    deps.timers = &time;
    std::shared_ptr<NimSession> nim = createNimSession(std::move(deps));

    // Every line, not only the ring's last twenty.
    const QByteArray traceSwitch = qgetenv("ORVANE_BOOT_TRACE");
    qputenv("ORVANE_BOOT_TRACE", "1");
    QStringList trace;
    BootTraceRing ring([&trace](const QString &line) { trace.append(line); }, time, time);
    SensitiveRuntime sensitive(SensitiveFileStore(folder.filePath(QStringLiteral("sensitive"))), time);
    HomeOptions options;
    options.nim = nim;
    options.sensitive = &sensitive;
    options.linkNames = []() -> QCoro::Task<QStringList> { co_return QStringList{QStringLiteral("eth0")}; };
    options.closeChildWindows = []() -> QCoro::Task<void> { co_return; };
    const auto core = std::make_shared<IoCoreClient>(server->apiBase(), time);
    // Held by pointer so that the teardown can destroy the home at a chosen point, while core, nim
    // and sensitive are still alive.
    auto home = std::make_unique<HomeController>(core, services, ring, time, time, options);
    home->start();

    const auto seen = [&trace](const QString &line) { return trace.contains(QStringLiteral("[boot] ") + line); };
    // Success and failure both end the wait: a refused sign-in fails the checks at once with the
    // trace printed, not after the full 90 seconds.
    const auto imEnded = [&trace] {
        return std::any_of(trace.cbegin(), trace.cend(), [](const QString &line) {
            return line == QStringLiteral("[boot] nim ok") || line.startsWith(QStringLiteral("[boot] nim err"));
        });
    };
    // A loaded machine running the sanitizer build can take long over the sign-ins; the bound
    // only guards against a hang.
    const auto lines = [&trace] { return trace.join(u'\n').toStdString(); };
    ASSERT_TRUE(spinUntil(imEnded, std::chrono::seconds(90))) << lines();
    // These lines are not waited for: the refresh and the page must already be in the trace when
    // the IM line arrives.
    EXPECT_TRUE(seen(QStringLiteral("refresh ok online"))) << lines();
    EXPECT_TRUE(seen(QStringLiteral("nim ok"))) << lines();
    EXPECT_TRUE(seen(QStringLiteral("page ok live"))) << lines();
    ASSERT_TRUE(home->session().has_value()) << lines();
    EXPECT_EQ(home->session()->accid, account.accid);
    EXPECT_EQ(home->pageKind(), HomePageKind::SignedIn) << lines();
    EXPECT_TRUE(nim->signedInAccount().has_value()) << lines();
    EXPECT_FALSE(nim->offlineMode()) << lines();

    // The home goes first, so that it starts no further calls while those in flight on core are
    // ended. The test's own references keep core and nim usable afterwards.
    home.reset();
    endCallsInFlight(*core);
    // The sensitive-word fetch the sign-in started runs on its own connection: it ends first.
    EXPECT_TRUE(spinUntil([&] { return !sensitive.busy(); }, std::chrono::seconds(60)));
    runTask(nim->logout(), std::chrono::seconds(60));
    // A null array means the variable was not set before the test, so it is removed again; a value
    // that was set, even an empty one, is put back.
    if (traceSwitch.isNull())
        qunsetenv("ORVANE_BOOT_TRACE");
    else
        qputenv("ORVANE_BOOT_TRACE", traceSwitch);
}

} // namespace
} // namespace orvane::test

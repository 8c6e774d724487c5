/*
 * Builds the environment a home test runs in and takes it down again. The constructor points the
 * boot trace, the debug log and the environment switch at the fixture, scripts the loopback server
 * and creates stores that share one gated memory storage. startHome and startView then put a
 * controller or a view on top, filling only the options the test left empty. Tests follow progress
 * through trace, events and debug, which the callbacks append to. Time moves only when a test
 * advances it, while server replies need the event loop to run. The destructor ends the home
 * first, then the IM session, then the process-wide hooks.
 */
#include "home_fixture.h"

#include "ui/prefs/font_weight_store.h"
#include "ui/prefs/skin_controller.h"
#include "ui/prefs/skin_store.h"
#include "app/session/session_store.h"
#include "core/base/debug_log.h"
#include "core/base/json.h"
#include "im/housekeeping/conv_cloud_delete_store.h"
#include "im/read/nim_read_port.h"
#include "im/read/roaming_sync.h"
#include "im/session/nim_session.h"
#include "im/session/nim_token_store.h"
#include "im/stores/data_source_store.h"
#include "im/stores/stick_top_store.h"
#include "im/stores/team_exit_store.h"
#include "im/stores/unread_hold_store.h"
#include "imsdk/nim_login_service.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_standin/standin_nim_sdk.h"
#include "notices/message_notify.h"
#include "network_threads.h"
#include "sensitive/security_event_store.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QLabel>

namespace orvane::test {

GatedStorage::~GatedStorage() { releaseAll(); }

void GatedStorage::hold(const QString &suffix) { gates_.insert(suffix, OneShot()); }

// The gate is copied out and erased before it settles, so a read that starts while the waiters
// resume no longer finds it. Copies of a OneShot share their state, which is how settling this one
// wakes reads waiting on theirs. An unknown suffix does nothing.
void GatedStorage::release(const QString &suffix)
{
    if (auto found = gates_.find(suffix); found != gates_.end()) {
        OneShot gate = *found;
        gates_.erase(found);
        gate.settle();
    }
}

void GatedStorage::releaseAll()
{
    // keys() returns a separate list, so release() may erase from gates_ during the loop.
    for (const QString &suffix : gates_.keys())
        release(suffix);
}

// Matches by suffix, not by whole key. If two held suffixes fit the same key, the hash order
// decides which gate is returned, so tests should hold suffixes that do not overlap.
std::optional<OneShot> GatedStorage::gateFor(const QString &key) const
{
    for (auto it = gates_.cbegin(); it != gates_.cend(); ++it) {
        if (key.endsWith(it.key()))
            return it.value();
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> GatedStorage::read(QString key)
{
    // The gate is looked up once, before the wait. The value is fetched only after the release, so
    // a write made during the hold is what the read returns.
    if (const std::optional<OneShot> gate = gateFor(key))
        co_await gate->wait();
    co_return co_await inner_.read(key);
}

QCoro::Task<void> GatedStorage::write(QString key, QString value) { return inner_.write(std::move(key), std::move(value)); }

QCoro::Task<void> GatedStorage::remove(QString key)
{
    // This is no coroutine, so the exception leaves the call itself instead of being carried by
    // the returned task. The stored value stays as it was.
    if (failRemoves)
        throw SecureStorageFailure(QStringLiteral("remove refused"));
    return inner_.remove(std::move(key));
}

QCoro::Task<QMap<QString, QString>> GatedStorage::readAll() { return inner_.readAll(); }

HomeTest::HomeTest()
    : ring(
          [this](const QString &line) {
              // Dump lines would repeat lines already traced, so they are left out. Others lose
              // their prefix: "[boot] nim ok" is kept as "nim ok", the form waitTrace() compares
              // with.
              if (!line.startsWith(QStringLiteral("[boot][dump]")))
                  trace.append(line.mid(QStringLiteral("[boot] ").size()));
          },
          time, time),
      storage(std::make_shared<GatedStorage>()),
      service(std::make_shared<ImServiceSide>(QStringLiteral("app-key-home"), time, permissiveServiceRules()))
{
    // A null value means the variable was not set, which the destructor tells apart from one set
    // to empty.
    traceSwitch_ = qgetenv("ORVANE_BOOT_TRACE");
    qputenv("ORVANE_BOOT_TRACE", "1");
    // The log is one per process, and both its clock and its sink now refer to this fixture. The
    // destructor has to clear them before the members go.
    DebugLog::instance().setClock(&time);
    DebugLog::instance().setSink([this](const QString &line) { debug.append(line); });
    networkLink().releaseSend();

    for (const QString &account : {QStringLiteral("ov1"), QStringLiteral("ov2"), QStringLiteral("ov3")})
        service->accounts().add(account, QStringLiteral("tok-") + account.mid(2));
    // The account comes out of the bearer that sessionOf() builds: "Bearer sess-ov1" gives ov1 and
    // the token "tok-1", the same one the service registered for ov1 above.
    server.on(QStringLiteral("GET /api/v1/auth/nim-token"), [](const RecordedRequest &request) {
        const QString account = QString::fromUtf8(request.header("Authorization")).mid(QStringLiteral("Bearer sess-").size());
        const Json data = {{"accid", utf8(account)}, {"token", utf8(QStringLiteral("tok-") + account.mid(2))}};
        return FakeReply::ok(QByteArray::fromStdString(data.dump()));
    });
    server.on(QStringLiteral("POST /api/v1/auth/logout"), FakeReply::ok());
    server.on(QStringLiteral("POST /api/v1/auth/refresh"), FakeReply::ok(R"({"expires_in":3600})"));

    services.config.apiBase = server.baseUrl();
    services.sessionStore = createSessionStore(storage);
    services.skinStore = createSkinStore(storage);
    services.fontWeightStore = createFontWeightStore(storage);
    services.skin = std::make_unique<SkinController>(services.skinStore);
    services.fontWeight = std::make_unique<FontWeightController>(services.fontWeightStore);
    services.dataSources = createDataSourceStore(storage);
    services.stickTop = createStickTopStore(storage);
    services.unreadHolds = createUnreadHoldStore(storage);
    services.teamExits = createTeamExitStore(storage);
    auto sdk = std::make_unique<StandInNimSdk>(service, time);
    // The login service is the context object, so the connection ends with the SDK. Other statuses
    // than these two leave no event.
    QObject::connect(&sdk->loginService(), &NimLoginService::loginStatusChanged, &sdk->loginService(),
                     [this](NimLoginStatus status) {
                         if (status == NimLoginStatus::Logined)
                             events.append(QStringLiteral("im-login"));
                         else if (status == NimLoginStatus::Logout)
                             events.append(QStringLiteral("im-logout"));
                     });
    services.nimSdk = std::move(sdk);
    services.readPort = createNimReadPort(*services.nimSdk);
    services.messageNotify = std::make_unique<MessageNotifyRouter>();
    services.roamSync = createRoamSync(*services.nimSdk);
    // The link outlives the fixture, so the connection is tied to roamSync and is cut when that is
    // destroyed.
    QObject::connect(&networkLink(), &NetworkLink::changed, services.roamSync.get(),
                     [this](bool held) { events.append(held ? QStringLiteral("held") : QStringLiteral("released")); });

    // The session gets a bare pointer to this key. The member is declared before nim, so it is
    // destroyed after the fixture's hold on the session.
    databaseKey = std::make_unique<NimDatabaseKey>(storage);
    NimSessionDeps deps;
    deps.sdk = services.nimSdk.get();
    deps.tokens = createNimTokenCache(storage);
    deps.databaseKey = databaseKey.get();
    deps.appKey = [] { return QStringLiteral("app-key-home"); };
    deps.dbRoot = [this](bool encrypted) { return nimDbRootUnder(folder.path(), encrypted); };
    deps.timers = &time;
    nim = createNimSession(std::move(deps));
    core = std::make_shared<IoCoreClient>(server.baseUrl());

    sensitive = std::make_unique<SensitiveRuntime>(
        SensitiveFileStore(folder.filePath(QStringLiteral("sensitive"))), time,
        [this](QUrl, QString bearer, QString, std::chrono::milliseconds) -> QCoro::Task<SensitiveHttpResult> {
            // Nothing is sent: the bearer is noted for the test and a default result is returned
            // at once.
            sensitiveBearers.append(bearer);
            co_return SensitiveHttpResult{};
        });
}

HomeTest::~HomeTest()
{
    stopHome();
    // Reads still held would keep the calls queued before the sign-out from ending.
    storage->releaseAll();
    // The session takes its calls in order: once this sign-out ends, no sign-in of the test
    // is still on its way to the SDK that goes next.
    Started<void> signOut(nim->logout());
    if (!signOut.waitDone(std::chrono::seconds(2))) {
        // A call still pending after two real seconds may be waiting for its limit, which runs on
        // manual time. Advancing by both limits lets a stuck sign-in and then the sign-out time
        // out.
        time.advance(kNimSignInCallLimit + kNimSignOutCallLimit);
        signOut.waitDone();
    }
    settle();
    networkLink().releaseSend();
    DebugLog::instance().setSink({});
    DebugLog::instance().setClock(nullptr);
    if (traceSwitch_.isNull())
        qunsetenv("ORVANE_BOOT_TRACE");
    else
        qputenv("ORVANE_BOOT_TRACE", traceSwitch_);
}

// The "sess-" prefix must match what the nim-token handler of the constructor strips off.
SessionInfo HomeTest::sessionOf(const QString &accid)
{
    return SessionInfo{accid, QStringLiteral("sess-") + accid, accid + QStringLiteral("@example.org")};
}

void HomeTest::saveSession(const SessionInfo &session) { runTask(services.sessionStore->save(session)); }

void HomeTest::signInImOnce(const SessionInfo &session)
{
    runTask(nim->ensureLoggedIn(session.accid, session.token, core, 5, false));
    settle();
    runTask(nim->logout());
    settle();
    // Drops the "im-login" and "im-logout" of this preparation, so that a later waitEvent() does
    // not match them.
    events.clear();
}

// The returned reference is valid until stopHome() or the next startHome().
HomeController &HomeTest::startHome(HomeOptions options)
{
    useTestStores(options);
    if (!options.nim)
        options.nim = nim;
    if (!options.sensitive)
        options.sensitive = sensitive.get();
    // The member is read on each probe, so a test can change linkNames while the home runs.
    if (!options.linkNames)
        options.linkNames = [this]() -> QCoro::Task<QStringList> { co_return linkNames; };
    if (!options.closeChildWindows)
        options.closeChildWindows = [this]() -> QCoro::Task<void> {
            events.append(QStringLiteral("close-windows"));
            co_return;
        };
    home_ = std::make_unique<HomeController>(core, services, ring, time, time, std::move(options));
    home_->start();
    return *home_;
}

OvixHome &HomeTest::startView(HomePages pages, HomeOptions options)
{
    useTestStores(options);
    if (!options.nim)
        options.nim = nim;
    if (!options.sensitive)
        options.sensitive = sensitive.get();
    if (!options.linkNames)
        options.linkNames = [this]() -> QCoro::Task<QStringList> { co_return linkNames; };
    // Unlike in startHome(), closing windows leaves no "close-windows" event here, so a view test
    // cannot wait for one.
    if (!options.closeChildWindows)
        options.closeChildWindows = []() -> QCoro::Task<void> { co_return; };
    view_ = std::make_unique<OvixHome>(core, services, ring, time, time, std::move(pages), ovixSnowTheme(),
                                       std::move(options));
    return *view_;
}

// Both stores sit on the shared storage, so a second store made over it reads what the home has
// saved.
void HomeTest::useTestStores(HomeOptions &options)
{
    if (!options.securityEventStore)
        options.securityEventStore = std::make_shared<SecureSecurityEventStore>(storage);
    if (!options.cloudDeleteStore)
        options.cloudDeleteStore = createConvCloudDeleteStore(storage);
}

// The users of core go before its open calls are ended. A repeated call finds both pointers empty,
// which matters because a derived destructor may call this before the base one does.
void HomeTest::stopHome()
{
    view_.reset();
    home_.reset();
    endCallsInFlight(*core);
}

HomePages HomeTest::labelledPages()
{
    HomePages pages;
    pages.signIn = [](const SignInPageArgs &) {
        auto *page = new QLabel(QStringLiteral("sign-in window"));
        page->setObjectName(QStringLiteral("test-sign-in"));
        return page;
    };
    pages.live = [](const LiveHomeArgs &args) {
        auto *page = new QLabel(QStringLiteral("live home of ") + args.session.accid +
                                (args.offline ? QStringLiteral(" (offline)") : QString()));
        page->setObjectName(QStringLiteral("test-live"));
        return page;
    };
    return pages;
}

// Compares whole lines and succeeds at once if the line is already there. The trace is not cleared
// between homes, so after a second start a line of the first one still matches.
bool HomeTest::waitTrace(const QString &line)
{
    return spinUntil([&] { return trace.contains(line); }, std::chrono::seconds(20));
}

bool HomeTest::waitEvent(const QString &event)
{
    return spinUntil([&] { return events.contains(event); }, std::chrono::seconds(20));
}

QStringList HomeTest::traceOf(const QString &stage) const
{
    QStringList lines;
    for (const QString &line : trace) {
        // The added space keeps stages apart: "nim" finds "nim ok" but not a stage whose name
        // merely begins with nim.
        if (line.startsWith(stage + u' '))
            lines.append(line);
    }
    return lines;
}

QList<AccountInfo> HomeTest::savedAccounts() { return runTask(services.sessionStore->accounts()); }

std::optional<SessionInfo> HomeTest::loadSession() { return runTask(services.sessionStore->load()); }

// One handled event can post the next, hence several passes. None of them waits, so a reply still
// on its way from the server can be missed; use spinUntil() for those.
void HomeTest::settle()
{
    for (int i = 0; i < 30; ++i)
        QCoreApplication::processEvents();
}

} // namespace orvane::test

// The client as a user starts it with a saved session, for the start-up and memory benchmarks:
// the main window put together the way the engine builds it (as the two-user end-to-end test
// does), over encrypted file storage whose data key comes from a fixed vault instead of the
// keychain, against a development server named on the command line. The boot trace goes to
// stdout as the program's does (ORVANE_BOOT_TRACE=1).
//
//   orvane_perf_client --home DIR --prepare SEED.json
//       saves the seed's session (and the cloud data source) in DIR's storage and, when the seed
//       has them, the conversations and messages into the IM client's local database there:
//       the state a client with a long history finds on disk.
//   orvane_perf_client --home DIR --api URL --im URL [--app-key KEY] [--rows N [--open-chats K]]
//       starts with that saved session. With --rows, once the list holds N rows it opens the
//       first K chats one after another (each until its page shows messages), then prints
//       "[perf] loaded ..." with what it holds. --memory-trace adds a line at every step up of the
//       peak resident set; --trim has the allocator give its free pages back before the report.
#include "app/entry/app_services.h"
#include "app/entry/engine_start.h"
#include "ui/prefs/font_weight_store.h"
#include "ui/prefs/skin_store.h"
#include "app/root/app_locale.h"
#include "app/root/ovix_app.h"
#include "app/session/session_store.h"
#include "chat/screens/chat_page.h"
#include "core/base/brand.h"
#include "core/base/json_in.h"
#include "core/base/time_source.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/host/dsk_pref_store.h"
#include "desktop/live/dsk_live_home_page.h"
#include "desktop/ports/dsk_ports.h"
#include "im/housekeeping/conv_cloud_delete_store.h"
#include "im/session/nim_db_key.h"
#include "im/session/nim_session.h"
#include "im/session/nim_token_store.h"
#include "im/stores/data_source_store.h"
#include "imsdk/nim_init_options.h"
#include "imsdk/nim_sdk.h"
#include "imsdk_client/client_local_store.h"
#include "imsdk_client/client_nim_sdk.h"
#include "imsdk_client/nim_sdk_factory.h"
#include "imsdk_wire/wire_codec.h"
#include "notices/message_notify.h"
#include "platform/data_key.h"
#include "platform/data_key_vault.h"
#include "platform/secure_storage_factory.h"
#include "sensitive/security_event_store.h"
#include "sensitive/sensitive_runtime.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <malloc.h>

namespace {

using namespace std::chrono_literals;

// The keychain's part, answered from memory: the same key every run, so the files written by
// --prepare open in the measured runs.
class PerfFixedVault final : public orvane::DataKeyVault
{
public:
    QCoro::Task<orvane::DataKey> obtainKey() override
    {
        co_return *orvane::DataKey::fromBytes(QByteArray(orvane::DataKey::kSize, '\x5a'));
    }
};

void perfPrint(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

QString perfArg(const QStringList &args, const QString &name)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

std::shared_ptr<orvane::SecureStorage> perfStorage(const QString &home)
{
    return orvane::createSecureStorage(QDir(home).filePath(QStringLiteral("secure-storage")),
                                       std::make_shared<PerfFixedVault>());
}

QString perfNimBase(const QString &home) { return QDir(home).filePath(QStringLiteral("nim-base")); }

// Spins the event loop until the condition holds or the bound passes.
bool perfWaitFor(const std::function<bool()> &condition, std::chrono::milliseconds bound)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > bound.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QCoro::Task<int> perfPrepare(QString home, QString seedPath)
{
    QFile file(seedPath);
    if (!file.open(QIODevice::ReadOnly)) {
        perfPrint(QStringLiteral("[perf] cannot read the seed"));
        co_return 1;
    }
    const std::optional<orvane::Json> seed = orvane::parseJsonIn(file.readAll());
    if (!seed || !seed->is_object() || !seed->contains("accid") || !seed->contains("token")) {
        perfPrint(QStringLiteral("[perf] the seed has no session"));
        co_return 1;
    }
    orvane::SessionInfo session;
    orvane::fromWire(seed->at("accid"), session.accid);
    orvane::fromWire(seed->at("token"), session.token);

    const std::shared_ptr<orvane::SecureStorage> storage = perfStorage(home);
    const std::shared_ptr<orvane::AccountSessionStore> sessions = orvane::createSessionStore(storage);
    auto saving = sessions->save(session);
    co_await saving;
    const std::shared_ptr<orvane::DataSourceStore> sources = orvane::createDataSourceStore(storage);
    auto choosing = sources->save(session.accid, orvane::OvixDataSource::Auto);
    co_await choosing;

    orvane::ClientLocalDbState state;
    if (!orvane::wireMember(*seed, "conversations", state.conversations)
        || !orvane::wireMember(*seed, "messages", state.messages)) {
        perfPrint(QStringLiteral("[perf] the seed's history does not read"));
        co_return 1;
    }
    if (!state.messages.isEmpty()) {
        // The IM client's own database file, where the IM session will look for it.
        orvane::NimDatabaseKey keys(storage);
        auto keying = keys.key();
        const QString key = co_await keying;
        orvane::NimInitOptions options;
        options.sdkRootDir = orvane::nimDbRootUnder(perfNimBase(home), true);
        options.database = orvane::NimDatabaseOptions{};
        options.database->encryptionKey = key;
        orvane::ClientLocalStore local(orvane::systemTimers());
        local.configure(options);
        if (!local.onDisk()) {
            perfPrint(QStringLiteral("[perf] the local database cannot be written"));
            co_return 1;
        }
        orvane::ClientLocalDb &db = local.dbOf(session.accid);
        state.synced = true;
        db.importState(state);
        db.setSynced(true); // reported as a change, so that the store writes it
        local.flush();
        perfPrint(QStringLiteral("[perf] prepared conversations=%1 messages=%2")
                      .arg(state.conversations.size())
                      .arg(state.messages.size()));
    }
    co_return 0;
}

// The engine's main window over the perf storage; the objects it holds live as long as it.
struct PerfEngine
{
    std::shared_ptr<orvane::SecureStorage> storage;
    std::unique_ptr<orvane::NimDatabaseKey> databaseKey;
    std::unique_ptr<orvane::SensitiveRuntime> sensitive;
    std::shared_ptr<orvane::NimSession> nim;
    orvane::ClientNimSdk *sdk = nullptr;
    std::unique_ptr<orvane::OvixApp> root;
};

void perfStartWindow(PerfEngine &engine, const QString &home, const QString &api, const QString &im,
                     const QString &appKey)
{
    using namespace orvane;
    TimerSource &timers = systemTimers();
    Clock &clock = systemClock();
    BootTraceRing &ring = BootTraceRing::mainEngine();
    ring.trace(QStringLiteral("binding"), QStringLiteral("ok"));
    engine.storage = perfStorage(home);
    const std::shared_ptr<SecureStorage> storage = engine.storage;

    AppServices services;
    services.config = PocConfig{api, appKey, QStringLiteral("beta")};
    services.sessionStore = createSessionStore(storage);
    services.skinStore = createSkinStore(storage);
    services.fontWeightStore = createFontWeightStore(storage);
    services.messageNotify = std::make_unique<MessageNotifyRouter>();
    services.nimSdk = createNimSdkFor(im, {}, clock, timers);
    engine.sdk = dynamic_cast<ClientNimSdk *>(services.nimSdk.get());
    completeEngineServices(services, storage, timers);

    engine.databaseKey = std::make_unique<NimDatabaseKey>(storage);
    NimSessionDeps deps;
    deps.sdk = services.nimSdk.get();
    deps.tokens = createNimTokenCache(storage);
    deps.databaseKey = engine.databaseKey.get();
    deps.appKey = [appKey] { return appKey; };
    const QString nimBase = perfNimBase(home);
    deps.dbRoot = [nimBase](bool encrypted) { return nimDbRootUnder(nimBase, encrypted); };
    engine.nim = createNimSession(std::move(deps));
    engine.sensitive = std::make_unique<SensitiveRuntime>(
        SensitiveFileStore(QDir(home).filePath(QStringLiteral("sensitive"))), timers);

    RootSetup setup;
    auto mainWindow = std::make_shared<QPointer<QWidget>>();
    setup.pages.signIn = engineSignInPage(mainWindow, storage, services);
    DskLiveHomePageDeps live;
    live.ports = [mainWindow, storage, children = services.childWindows] {
        return createDskPorts(DskLivePortDeps{dskWindowIn(mainWindow), storage.get(), children});
    };
    live.prefs = std::make_shared<DskSecurePrefStore>(*storage);
    live.home.childSlot = services.childSlot;
    live.home.trace = &ring;
    setup.pages.live = dskLiveHomePageFactory(std::move(live));
    setup.home.nim = engine.nim;
    setup.home.sensitive = engine.sensitive.get();
    setup.home.securityEventStore = std::make_shared<SecureSecurityEventStore>(storage);
    setup.home.cloudDeleteStore = createConvCloudDeleteStore(storage);
    engine.root = std::make_unique<OvixApp>(std::move(services), ring, std::move(setup));
    *mainWindow = engine.root.get();
    engine.root->show();
    ring.trace(QStringLiteral("runApp"), QStringLiteral("ok"));
}

QListView *perfRows(const PerfEngine &engine)
{
    return engine.root ? engine.root->findChild<QListView *>(QStringLiteral("dsk-rows")) : nullptr;
}

orvane::ChatPage *perfShownChat(const PerfEngine &engine)
{
    for (orvane::ChatPage *page : engine.root->findChildren<orvane::ChatPage *>()) {
        if (page->isVisible())
            return page;
    }
    return nullptr;
}

// Clicks the row's text (the avatar opens the person card instead).
void perfClickRow(QListView *view, int row)
{
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    const QRect rect = view->visualRect(index);
    const QPointF at(rect.center().x() + rect.width() / 6, rect.center().y());
    QMouseEvent press(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &release);
}

// What the IM client's local database holds for the account, counted a conversation at a time
// so that the count itself does not copy the whole history at once.
std::pair<int, int> perfLocalCounts(const PerfEngine &engine, const QString &accid)
{
    if (!engine.sdk)
        return {0, 0};
    const orvane::ClientLocalDb &db = engine.sdk->localDatabase(accid);
    int conversations = 0;
    int messages = 0;
    for (const orvane::NimConversation &conversation : db.conversations()) {
        ++conversations;
        orvane::NimMessageListOption option;
        option.conversationId = conversation.conversationId;
        option.limit = 1'000'000;
        messages += int(db.query(option).size());
    }
    return {conversations, messages};
}

// With --memory-trace: a line whenever the peak resident set grew by a mebibyte or more, so that
// the boot trace around it shows which step took the memory.
void perfTraceMemory(QObject *owner)
{
    auto *timer = new QTimer(owner);
    auto last = std::make_shared<qint64>(0);
    QObject::connect(timer, &QTimer::timeout, owner, [last] {
        QFile file(QStringLiteral("/proc/self/status"));
        if (!file.open(QIODevice::ReadOnly))
            return;
        qint64 rss = 0;
        qint64 hwm = 0;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                rss = line.mid(6).trimmed().split(' ').value(0).toLongLong();
            else if (line.startsWith("VmHWM:"))
                hwm = line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
        if (hwm - *last >= 1024) {
            *last = hwm;
            perfPrint(QStringLiteral("[perf] memory rss=%1MiB hwm=%2MiB").arg(rss / 1024).arg(hwm / 1024));
        }
    });
    timer->start(5);
}

QCoro::Task<std::optional<orvane::SessionInfo>> perfSavedSession(std::shared_ptr<orvane::SecureStorage> storage)
{
    const std::shared_ptr<orvane::AccountSessionStore> sessions = orvane::createSessionStore(std::move(storage));
    auto loading = sessions->load();
    co_return co_await loading;
}

// Waits for the full list, opens the chats, then reports.
void perfLoad(PerfEngine &engine, int rows, int openChats)
{
    if (!perfWaitFor([&] {
            QListView *view = perfRows(engine);
            return view && view->isVisible() && view->model()->rowCount() >= rows;
        }, 120s)) {
        QListView *view = perfRows(engine);
        perfPrint(QStringLiteral("[perf] list incomplete rows=%1").arg(view ? view->model()->rowCount() : -1));
        return;
    }
    QListView *view = perfRows(engine);
    int opened = 0;
    int pageRows = 0;
    for (int row = 0; row < openChats && row < view->model()->rowCount(); ++row) {
        QPointer<orvane::ChatPage> before = perfShownChat(engine);
        perfClickRow(view, row);
        const bool shown = perfWaitFor([&] {
            orvane::ChatPage *page = perfShownChat(engine);
            return page && page != before && page->list()->model()->rowCount() > 0;
        }, 15s);
        if (!shown) {
            perfPrint(QStringLiteral("[perf] chat %1 did not show its messages").arg(row));
            break;
        }
        ++opened;
        pageRows = perfShownChat(engine)->list()->model()->rowCount();
    }
    // Let the last page settle (pictures, receipts) before the figures are taken.
    perfWaitFor([] { return false; }, 500ms);
    std::optional<orvane::SessionInfo> session;
    bool read = false;
    auto fetch = [&]() -> QCoro::Task<void> {
        auto loading = perfSavedSession(engine.storage);
        session = co_await loading;
        read = true;
    };
    fetch();
    perfWaitFor([&] { return read; }, 10s);
    const auto [localConversations, localMessages] = perfLocalCounts(engine, session ? session->accid : QString());
    // What the heap holds in use and what it keeps free without handing it back: the resident
    // set counts both.
    // --trim: the allocator hands its free pages back first, so the figures show what the
    // resident set would be without the heap's retained free space.
    if (QCoreApplication::arguments().contains(QStringLiteral("--trim")))
        malloc_trim(0);
    const struct mallinfo2 heap = mallinfo2();
    perfPrint(QStringLiteral("[perf] loaded rows=%1 chats=%2 page-rows=%3 local-conversations=%4 local-messages=%5 "
                             "heap-used-MiB=%6 heap-free-MiB=%7")
                  .arg(view->model()->rowCount())
                  .arg(opened)
                  .arg(pageRows)
                  .arg(localConversations)
                  .arg(localMessages)
                  .arg(double(heap.uordblks + heap.hblkhd) / 1048576.0, 0, 'f', 1)
                  .arg(double(heap.fordblks) / 1048576.0, 0, 'f', 1));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    orvane::installAppLocale(app);
    const QStringList args = app.arguments();
    const QString home = perfArg(args, QStringLiteral("--home"));
    if (home.isEmpty()) {
        perfPrint(QStringLiteral("usage: orvane_perf_client --home DIR (--prepare SEED | --api URL --im URL)"));
        return 2;
    }
    if (const QString seed = perfArg(args, QStringLiteral("--prepare")); !seed.isEmpty()) {
        int status = 1;
        bool done = false;
        auto run = [&]() -> QCoro::Task<void> {
            auto preparing = perfPrepare(home, seed);
            status = co_await preparing;
            done = true;
        };
        run();
        perfWaitFor([&] { return done; }, 60s);
        return done ? status : 1;
    }

    if (args.contains(QStringLiteral("--memory-trace")))
        perfTraceMemory(&app);
    PerfEngine engine;
    QString appKey = perfArg(args, QStringLiteral("--app-key"));
    if (appKey.isEmpty())
        appKey = orvane::Brand::current().nimAppKey;
    perfStartWindow(engine, home, perfArg(args, QStringLiteral("--api")), perfArg(args, QStringLiteral("--im")),
                    appKey);
    const int rows = perfArg(args, QStringLiteral("--rows")).toInt();
    if (rows > 0) {
        const int openChats = perfArg(args, QStringLiteral("--open-chats")).toInt();
        QTimer::singleShot(0, &app, [&engine, rows, openChats] { perfLoad(engine, rows, openChats); });
    }
    const int status = app.exec();
    engine.root.reset();
    return status;
}

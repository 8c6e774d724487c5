/*
 * Runs complete main windows in one process against one development server and drives them with
 * synthetic clicks, keys and input-method events. startMainWindow wires a window over its own
 * memory storage, signInThroughWindow takes it to the signed-in home, and the list and chat
 * helpers then read the item models and the row delegate of the visible chat. Answers arrive over
 * real sockets while timers run on the shared manual clock, so waits go through waitFor, which
 * serves both. Order matters at the end: IM sessions log out before the windows holding their SDKs
 * are destroyed, and the process-wide desktop ports are emptied between tests.
 */
#include "e2e_two_users_fixture.h"

#include "app/entry/app_services.h"
#include "app/entry/engine_start.h"
#include "app/entry/engine_live.h"
#include "app/home/home_controller.h"
#include "ui/window/app_visibility.h"
#include "ui/prefs/font_weight_store.h"
#include "ui/prefs/skin_store.h"
#include "app/root/ovix_app.h"
#include "app/session/session_store.h"
#include "desktop/signin/flows/auth_field_row.h"
#include "desktop/signin/flows/auth_line_edit.h"
#include "ui/kit/ovix_button.h"
#include "phone/login/login_page.h"
#include "im/stores/data_source_store.h"
#include "devserver/server/dev_accounts.h"
#include "chat/composer/dsk_composer.h"
#include "chat/rows/chat_row_delegate.h"
#include "chat/rows/chat_row_model.h"
#include "chat/screens/chat_page.h"
#include "core/api/auth_api.h"
#include "core/base/brand.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/host/dsk_pref_store.h"
#include "desktop/live/dsk_conversation_model.h"
#include "desktop/live/dsk_live_home_page.h"
#include "desktop/ports/dsk_ports.h"
#include "im/housekeeping/conv_cloud_delete_store.h"
#include "im/session/login_clients.h"
#include "im/session/nim_db_key.h"
#include "im/session/nim_session.h"
#include "im/session/nim_token_store.h"
#include "imsdk/nim_login_service.h"
#include "imsdk/nim_sdk.h"
#include "imsdk_client/nim_sdk_factory.h"
#include "notices/message_notify.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"
#include "sensitive/security_event_store.h"
#include "sensitive/sensitive_runtime.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QListView>
#include <QPlainTextEdit>
#include <QTest>

namespace orvane::test {

// Defined here because the header only forward-declares most member types, and a unique_ptr needs
// the complete type to delete its object. Members die in reverse order of declaration, so root
// goes first, while the visibility, ports, ring, database key and storage it was built over still
// exist. Keep root last in the struct.
TwoUsersEngine::TwoUsersEngine() = default;
TwoUsersEngine::~TwoUsersEngine() = default;

void TwoUsersEndToEndTest::SetUp()
{
    EndToEndTest::SetUp();
    // Whatever an earlier test of the process left in the default desktop ports was built
    // over storage that is gone by now.
    dskLivePortHold().clear();
#ifdef ORVANE_E2E_SHOT_DIR
    shotsFolder = QStringLiteral(ORVANE_E2E_SHOT_DIR);
#else
    shotsFolder = QDir::current().filePath(QStringLiteral("e2e-two-users-shots"));
#endif
    // The environment variable wins over both the compiled-in folder and the working directory.
    if (const QString chosen = qEnvironmentVariable("ORVANE_SNAPSHOT_DIR"); !chosen.isEmpty())
        shotsFolder = chosen;
    QDir().mkpath(shotsFolder);
}

// The condition given to waitFor never holds, which turns the wait into a plain drain that lasts
// its whole two-second bound.
void TwoUsersEndToEndTest::TearDown()
{
    // Reads and reports the open chats started are let finish first: their IM read port dies
    // with the window. Then the IM sessions end while the SDKs their roots own still live; then
    // the windows go and every timer they left on the clock runs out.
    if (alice || bob)
        waitFor([] { return false; }, std::chrono::seconds(2));
    // Either pointer may be null here, for instance when a test started no such window or passed
    // it to quitMainWindow.
    for (TwoUsersEngine *engine : {alice.get(), bob.get()}) {
        if (engine && engine->nim)
            runTask(engine->nim->logout(), std::chrono::seconds(60));
    }
    for (TwoUsersEngine *engine : {alice.get(), bob.get()}) {
        if (engine)
            engine->root.reset();
    }
    // Twenty steps of 30 seconds move the clock by ten minutes. Going in steps matters: events are
    // handled after each one, so work begun by one timer can arm another that a later step fires.
    for (int i = 0; i < 20; ++i) {
        time.advance(std::chrono::seconds(30));
        QCoreApplication::processEvents();
    }
    // Bare processEvents calls outside a running event loop leave deleteLater requests pending, so
    // they are delivered by hand while the engines' storage and folders still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    alice.reset();
    bob.reset();
    // The sign-in windows share the process's default desktop ports, built over the storage
    // of the first window that asked: the next test's windows must not find them.
    dskLivePortHold().clear();
    EndToEndTest::TearDown();
}

// The three registration steps share one action id and must run in this order, with the code taken
// from the server's log. The size check is an EXPECT because fatal assertions cannot be used in a
// function that returns a value. The password set here is the one startAliceAndBob types later.
SessionInfo TwoUsersEndToEndTest::registerNamed(const QString &email, const QString &nickname)
{
    const AuthFlowBegin begin = runTask(client->registerBegin(QStringLiteral("e2e-device"), email, nickname));
    const QString code = lastCodeFor(email);
    EXPECT_EQ(code.size(), 6) << "the server logs the registration code";
    runTask(client->registerVerify(begin.actionId, code));
    return runTask(client->registerComplete(begin.actionId, QStringLiteral("Passw0rd!")));
}

void TwoUsersEndToEndTest::sendThroughApi(const SessionInfo &from, const QString &peerAccid, const QString &text)
{
    // Static, so the identifier passed with each message stays distinct for the whole process,
    // across tests too: the first call passes two-users-1, the second two-users-2.
    static int sent = 0;
    const ConversationSummary conversation = runTask(client->openConversation(from.token, peerAccid));
    SendMessageOptions options;
    options.text = text;
    runTask(client->sendMessage(from.token, QStringLiteral("two-users-%1").arg(++sent), conversation.id,
                                QStringLiteral("text"), options));
}

TwoUsersEndToEndTest::Pair TwoUsersEndToEndTest::registerAliceAndBob(const QString &greeting)
{
    Pair pair;
    pair.alice = registerNamed(QStringLiteral("alice@example.test"), aliceName);
    pair.bob = registerNamed(QStringLiteral("bob@example.test"), bobName);
    befriend(pair.alice, pair.bob);
    if (!greeting.isEmpty())
        sendThroughApi(pair.bob, pair.alice.accid, greeting);
    return pair;
}

void TwoUsersEndToEndTest::startAliceAndBob()
{
    alice = startMainWindow(QStringLiteral("alice"));
    bob = startMainWindow(QStringLiteral("bob"));
    // A failed ASSERT inside a helper only returns from that helper. The wrapper makes this
    // function stop as well, so nothing goes on with a window that never signed in.
    ASSERT_NO_FATAL_FAILURE(signInThroughWindow(*alice, QStringLiteral("alice@example.test"), QStringLiteral("Passw0rd!")));
    ASSERT_NO_FATAL_FAILURE(signInThroughWindow(*bob, QStringLiteral("bob@example.test"), QStringLiteral("Passw0rd!")));
}

void TwoUsersEndToEndTest::openEachOther(const QString &newest)
{
    // clickListRow fails at once on a missing row, so both rows are awaited first.
    ASSERT_TRUE(waitFor([&] { return listRowOf(*alice, bobName) >= 0 && listRowOf(*bob, aliceName) >= 0; }))
        << listRows(*alice).join(QLatin1Char(',')).toStdString() << " / "
        << listRows(*bob).join(QLatin1Char(',')).toStdString();
    ASSERT_NO_FATAL_FAILURE(clickListRow(*alice, bobName));
    ASSERT_NO_FATAL_FAILURE(clickListRow(*bob, aliceName));
    // The last bubble must equal the text as a whole: with "hello" awaited, the bodies "hi",
    // "hello" pass and "hi", "hello!" do not. A chat that is not open yet has no bodies, so the
    // wait simply goes on.
    ASSERT_TRUE(waitFor([&] { return chatBodies(*alice).endsWith(newest) && chatBodies(*bob).endsWith(newest); }))
        << chatBodies(*alice).join(QLatin1Char('|')).toStdString() << " / "
        << chatBodies(*bob).join(QLatin1Char('|')).toStdString();
}

// The account's window must already be linked to the IM service when this is called, with no
// further desktop client signed in, since exactly one client is expected to be signed out. The
// caller must keep the returned client for as long as this computer should stay signed in, because
// it owns the SDK.
std::unique_ptr<ImClient> TwoUsersEndToEndTest::signInOnAnotherComputer(const QString &email)
{
    const SessionInfo session = signIn(email);
    const NimLoginCredential credential = runTask(client->fetchNimToken(session.token, false));
    auto im = std::make_unique<ImClient>();
    im->sdk = createNimSdkFor(server->imLinkUrl(), {}, time, time);
    NimInitOptions init;
    init.appKey = QString::fromLatin1(DevServer::kDevAppKey);
    init.sdkRootDir = im->folder.path();
    init.keepDatabaseInMemory = true;
    init.customClientType = nimClientTypeFor(QStringLiteral("windows"));
    EXPECT_TRUE(runTask(im->sdk->initialize(init)).ok());
    const NimStatus login = runTask(im->sdk->loginService().login(credential.accid, credential.token, {}));
    EXPECT_TRUE(login.ok()) << login.code << " " << login.desc.value_or(QString()).toStdString();
    // Runs after the login, using the same client type the SDK was initialized with, so that the
    // older client counts as one of the same series.
    const int kicked = runTask(
        kickSameSeriesClients(QPointer<NimLoginService>(&im->sdk->loginService()), init.customClientType));
    EXPECT_EQ(kicked, 1) << "the window's IM client is the one other desktop client";
    return im;
}

std::shared_ptr<MemorySecureStorage> TwoUsersEndToEndTest::quitMainWindow(std::unique_ptr<TwoUsersEngine> engine)
{
    // Takes a reference of its own before the engine is destroyed, so that the storage can be
    // handed to the next startMainWindow call.
    std::shared_ptr<MemorySecureStorage> storage = engine->storage;
    // The same two-second drain as in TearDown, but no logout follows: the stored sign-in has to
    // survive for the next start.
    waitFor([] { return false; }, std::chrono::seconds(2));
    engine->root.reset();
    // Five steps of 30 seconds, two and a half minutes of test time. This clock is shared, so
    // timers of any other window still running fire as well.
    for (int i = 0; i < 5; ++i) {
        time.advance(std::chrono::seconds(30));
        QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    engine.reset();
    dskLivePortHold().clear();
    return storage;
}

// Builds the services first, then the IM session, the pages and finally the root, which takes over
// services and setup. Many parts are passed on as raw pointers into the engine or its services, so
// the engine has to outlive the window and everything the window started.
std::unique_ptr<TwoUsersEngine> TwoUsersEndToEndTest::startMainWindow(const QString &name,
                                                                    std::shared_ptr<MemorySecureStorage> keptStorage)
{
    auto engine = std::make_unique<TwoUsersEngine>();
    engine->name = name;
    // Without kept storage the window starts as on a new computer; with it, whatever an earlier
    // window saved is found again.
    engine->storage = keptStorage ? std::move(keptStorage) : std::make_shared<MemorySecureStorage>();
    engine->ring = std::make_unique<BootTraceRing>(BootTraceSink(), time, time);
    const std::shared_ptr<SecureStorage> storage = engine->storage;

    AppServices services;
    services.config = PocConfig{server->apiBase(), QString::fromLatin1(DevServer::kDevAppKey), QStringLiteral("beta")};
    services.sessionStore = createSessionStore(storage);
    services.skinStore = createSkinStore(storage);
    // The skin is loaded with no account set, as nobody has signed in yet. Both hydrate tasks are
    // run to their end here, so the stores are loaded before the root is built over them.
    services.skinStore->setAccount(std::nullopt);
    runTask(services.skinStore->hydrate());
    services.fontWeightStore = createFontWeightStore(storage);
    runTask(services.fontWeightStore->hydrate());
    services.messageNotify = std::make_unique<MessageNotifyRouter>();
    installEngineTapHandlers(services);
    services.nimSdk = createNimSdkFor(server->imLinkUrl(), {}, time, time);
    completeEngineServices(services, storage, time);

    engine->databaseKey = std::make_unique<NimDatabaseKey>(storage);
    NimSessionDeps deps;
    // A raw pointer to an SDK that services owns. Moving services into the root later does not
    // move the SDK itself, so the pointer holds until the root is destroyed; this is why a logout
    // must come before root.reset().
    deps.sdk = services.nimSdk.get();
    deps.tokens = createNimTokenCache(storage);
    deps.databaseKey = engine->databaseKey.get();
    deps.appKey = [] { return QString::fromLatin1(DevServer::kDevAppKey); };
    const QString root = engine->folder.path();
    // The folder path is captured by value, since the session calls this after the local variable
    // is gone.
    deps.dbRoot = [root](bool encrypted) { return nimDbRootUnder(root, encrypted); };
    deps.timers = &time;
    engine->nim = createNimSession(std::move(deps));
    engine->sensitive =
        std::make_unique<SensitiveRuntime>(SensitiveFileStore(engine->folder.filePath(QStringLiteral("sensitive"))), time);
    attachEngineNoticeCenter(services, *engine->sensitive);

    RootSetup setup;
    // The pages are set up before the window exists, so they share this still empty pointer, which
    // is filled once the root is built. Being a QPointer, it turns null again when the window is
    // deleted.
    auto mainWindow = std::make_shared<QPointer<QWidget>>();
    setup.pages.signIn = engineSignInPage(mainWindow, storage, services);
    DskLiveHomePageDeps live;
    engine->ports = std::make_unique<DskPortHold>();
    // The dependencies are copied into the lambda, while the hold stays a raw pointer into the
    // engine. The engine declares ports before root, so the hold is still there while the window
    // is being destroyed.
    live.ports = [portDeps = enginePortDeps(mainWindow, storage, services, engine->ports.get()),
                  hold = engine->ports.get()] { return createDskPorts(portDeps, *hold); };
    live.prefs = std::make_shared<DskSecurePrefStore>(*storage);
    live.home.childSlot = services.childSlot;
    live.home.timers = &time;
    live.home.clock = &time;
    live.home.trace = engine->ring.get();
    engineLiveNotices(live, services);
    engineSignedInPages(setup.pages, live, storage);
    engine->visibility = std::make_unique<AppVisibility>();
    live.foreground = engine->visibility.get();
    // live is moved away here, so every field of it has to be set above this line.
    setup.pages.live = dskLiveHomePageFactory(std::move(live));
    engineTapPages(setup.pages, services);
    setup.pages.sounds = windowSounds;
    setup.pages.phoneMonotonic = &time;
    setup.home.nim = engine->nim;
    setup.home.sensitive = engine->sensitive.get();
    setup.home.securityEventStore = std::make_shared<SecureSecurityEventStore>(storage);
    setup.home.cloudDeleteStore = createConvCloudDeleteStore(storage);
    // A fixed link name keeps the home independent of the network interfaces of the machine that
    // runs the test.
    setup.home.linkNames = []() -> QCoro::Task<QStringList> { co_return QStringList{QStringLiteral("eth0")}; };
    setup.home.closeChildWindows = []() -> QCoro::Task<void> { co_return; };
    setup.clock = &time;
    setup.timers = &time;
    setup.home.foreground = [visibility = engine->visibility.get()] { return visibility->isForeground(); };
    // services and setup are spent after this line. The boot trace ring is passed by reference and
    // stays owned by the engine.
    engine->root = std::make_unique<OvixApp>(std::move(services), *engine->ring, std::move(setup));
    engine->visibility->install();
    engine->visibility->watch(engine->root.get());
    *mainWindow = engine->root.get();
    // The name in the title tells several open windows apart.
    engine->root->setWindowTitle(engine->root->windowTitle() + QStringLiteral(" — ") + name);
    engine->root->resize(1100, 720);
    engine->root->show();
    return engine;
}

// Handles both sign-in layouts and picks the branch by the page that actually appears. The account
// must already be registered on the server. On a failure it returns early with the window left
// where it was, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
void TwoUsersEndToEndTest::signInThroughWindow(TwoUsersEngine &engine, const QString &email, const QString &password)
{
    OvixApp &window = *engine.root;
    ASSERT_TRUE(waitFor([&] {
        return window.findChild<QWidget *>(QStringLiteral("dsk-login-tab-password")) || window.findChild<LoginPage *>();
    })) << "the window opens on the sign-in page";
    if (window.findChild<LoginPage *>()) {
        // The phone layout's own page: no mode tabs and no data-source pick, so the account's
        // earlier choice is "超云端", as the desktop's pick makes it below.
        const std::optional<DevAccount> account = server->accounts().byEmail(email);
        ASSERT_TRUE(account.has_value());
        // Choices are stored per account id, hence the lookup by e-mail above. The save has to
        // finish before the button is clicked, or the sign-in could look for the choice before it
        // is there.
        if (phoneDataSource)
            runTask(createDataSourceStore(engine.storage)->save(account->accid, *phoneDataSource));
        auto *emailRow = window.findChild<AuthFieldRow *>(QStringLiteral("authFieldRowEmail"));
        auto *passwordRow = window.findChild<AuthFieldRow *>(QStringLiteral("authFieldRowPassword"));
        ASSERT_TRUE(emailRow && passwordRow);
        QTest::keyClicks(emailRow->input(), email);
        QTest::keyClicks(passwordRow->input(), password);
        shoot(engine, QStringLiteral("01-sign-in-typed"));
        auto *primary = window.findChild<OvixButton *>(QStringLiteral("authPrimaryButton"));
        // Checking that the button takes input makes rejected credentials fail here, instead of as
        // a long wait for a home that never comes.
        ASSERT_TRUE(primary && primary->takesInput());
        QTest::mouseClick(primary, Qt::LeftButton);
        // The phone home, or the legacy shell whose card shows the same page.
        ASSERT_TRUE(waitFor([&] {
            return window.findChild<QListView *>(QStringLiteral("inboxList")) != nullptr
                   || window.findChild<QWidget *>(QStringLiteral("win-live-home")) != nullptr;
        })) << "the signed-in home shows its conversation list";
        return;
    }
    // Password mode has to be chosen before the two rows are looked up and typed into.
    QTest::mouseClick(window.findChild<QWidget *>(QStringLiteral("dsk-login-tab-password")), Qt::LeftButton);
    auto *emailRow = window.findChild<AuthFieldRow *>(QStringLiteral("authFieldRowEmail"));
    auto *passwordRow = window.findChild<AuthFieldRow *>(QStringLiteral("authFieldRowPassword"));
    ASSERT_TRUE(emailRow && passwordRow);
    QTest::keyClicks(emailRow->input(), email);
    QTest::keyClicks(passwordRow->input(), password);
    shoot(engine, QStringLiteral("01-sign-in-typed"));
    auto *primary = window.findChild<OvixButton *>(QStringLiteral("authPrimaryButton"));
    ASSERT_TRUE(primary && primary->takesInput());
    QTest::mouseClick(primary, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return window.findChild<QWidget *>(QStringLiteral("dsk-source-pick")) != nullptr; }))
        << "the data-source pick follows an accepted password";
    // Picking the source and confirming it are separate clicks; the screenshot between them shows
    // the choice made.
    QTest::mouseClick(window.findChild<QWidget *>(QStringLiteral("dsk-source-cloud")), Qt::LeftButton);
    shoot(engine, QStringLiteral("02-source-pick"));
    QTest::mouseClick(window.findChild<QWidget *>(QStringLiteral("dsk-source-confirm")), Qt::LeftButton);
    // The desktop home's list, or the phone layout's (which may be empty).
    ASSERT_TRUE(waitFor([&] {
        // The phone layout is tested first and its list may be empty. The desktop list must be
        // visible and hold at least one row, so a desktop sign-in of an account without
        // conversations runs into the time limit. Registering with a greeting provides that row.
        auto *rows = window.findChild<QListView *>(QStringLiteral("dsk-rows"));
        if (window.findChild<QWidget *>(QStringLiteral("inboxPage")))
            return window.findChild<QListView *>(QStringLiteral("inboxList")) != nullptr;
        return rows && rows->isVisible() && rows->model()->rowCount() > 0;
    })) << "the signed-in home shows its conversation list";
}

bool TwoUsersEndToEndTest::waitFor(const std::function<bool()> &condition, std::chrono::milliseconds bound)
{
    // The test clock moves a little with every few turns of the loop, so that the windows'
    // short timers (debounces, polls) run while real answers come over the sockets.
    int turns = 0;
    return spinUntil(
        [&] {
            // Checked before the clock is touched, so a condition that already holds costs no test
            // time.
            if (condition())
                return true;
            // Every fifth failed check adds 50 ms: a hundred failed checks move the clock by one
            // second.
            if (++turns % 5 == 0)
                time.advance(std::chrono::milliseconds(50));
            return false;
        },
        bound);
}

// A home that has no desktop list yet gives the same empty answer as a list without rows, which
// lets waitFor conditions poll this from the start.
QStringList TwoUsersEndToEndTest::listRows(const TwoUsersEngine &engine)
{
    QStringList rows;
    auto *view = engine.root->findChild<QListView *>(QStringLiteral("dsk-rows"));
    if (!view)
        return rows;
    const QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        // Bob's row with two unread messages reads "鲍勃|2".
        rows.append(index.data(DskConversationModel::TitleRole).toString() + QLatin1Char('|')
                    + QString::number(index.data(DskConversationModel::UnreadRole).toInt()));
    }
    return rows;
}

int TwoUsersEndToEndTest::listRowOf(const TwoUsersEngine &engine, const QString &title)
{
    const QStringList rows = listRows(engine);
    for (int row = 0; row < rows.size(); ++row) {
        // Compares only the part before the first bar, so "鲍勃|2" matches "鲍勃" whatever its unread
        // count. Titles looked up here must not contain a bar themselves. Among equal titles the
        // topmost row wins.
        if (rows.at(row).section(QLatin1Char('|'), 0, 0) == title)
            return row;
    }
    return -1;
}

void TwoUsersEndToEndTest::clickListRow(TwoUsersEngine &engine, const QString &title)
{
    auto *view = engine.root->findChild<QListView *>(QStringLiteral("dsk-rows"));
    const int row = listRowOf(engine, title);
    ASSERT_TRUE(view && row >= 0) << title.toStdString();
    const QModelIndex index = view->model()->index(row, 0);
    // Scrolling comes first because the rectangle below is in viewport coordinates, and a click on
    // a row outside the viewport would miss it.
    view->scrollTo(index);
    // For a row 300 pixels wide starting at 0, the centre is 149 and the click lands at 149 + 50 =
    // 199.
    const QRect rect = view->visualRect(index);
    // The middle of the row's text, away from the avatar (which opens the person card).
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(rect.center().x() + rect.width() / 6, rect.center().y()));
}

ChatPage *TwoUsersEndToEndTest::openChat(const TwoUsersEngine &engine)
{
    // The stage names the chat it shows after its own slot ("dsk-thread").
    for (auto *page : engine.root->findChildren<ChatPage *>()) {
        // A window can hold several chat pages at once. Visibility takes the parents into account,
        // so a page inside a hidden container is passed over; with no visible page the answer is
        // null, which callers have to check.
        if (page->isVisible())
            return page;
    }
    return nullptr;
}

QStringList TwoUsersEndToEndTest::chatBodies(const TwoUsersEngine &engine)
{
    QStringList bodies;
    ChatPage *page = openChat(engine);
    if (!page)
        return bodies;
    const QAbstractItemModel *model = page->list()->model();
    // Bubbles only: the list also holds time separators and notices.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(ChatRowModel::KeyRole).toString().startsWith(QStringLiteral("chatBubble-")))
            bodies.append(index.data(Qt::DisplayRole).toString());
    }
    return bodies;
}

// Returns right after the click on the send control, without waiting for the bubble; callers wait
// for it through chatBodies or chatRows.
void TwoUsersEndToEndTest::typeAndSend(TwoUsersEngine &engine, const QString &text)
{
    QWidget *page = openChat(engine);
    ASSERT_TRUE(page);
    auto *field = page->findChild<QPlainTextEdit *>(QStringLiteral("dskComposerField"));
    auto *send = page->findChild<QWidget *>(QStringLiteral("dskComposerSend"));
    ASSERT_TRUE(field && send);
    // The click goes to the viewport, since that is the widget of a scroll area that receives
    // mouse events.
    QTest::mouseClick(field->viewport(), Qt::LeftButton);
    // Chinese comes from the input method as a committed string, not key by key.
    QInputMethodEvent typed;
    typed.setCommitString(text);
    QCoreApplication::sendEvent(field, &typed);
    // The whole content is compared, so this also fails when the composer already held a draft.
    ASSERT_EQ(field->toPlainText(), text);
    QTest::mouseClick(send, Qt::LeftButton);
}

// Unlike chatBodies, this keeps every row, time separators and notices included, in model order.
QList<SpokenChatRow> TwoUsersEndToEndTest::chatRows(const TwoUsersEngine &engine)
{
    QList<SpokenChatRow> rows;
    ChatPage *page = openChat(engine);
    if (!page)
        return rows;
    const QAbstractItemModel *model = page->list()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        rows.append(SpokenChatRow{index.data(ChatRowModel::KeyRole).toString(),
                              index.data(Qt::AccessibleTextRole).toString()});
    }
    return rows;
}

QString TwoUsersEndToEndTest::keyOfRowSaying(const TwoUsersEngine &engine, const QString &spoken)
{
    const QList<SpokenChatRow> rows = chatRows(engine);
    // Walks from the bottom, so when rows 3 and 7 are read out the same, the key of row 7 is
    // returned.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if (it->spoken == spoken)
            return it->key;
    }
    return QString();
}

QString TwoUsersEndToEndTest::paintedText(const TwoUsersEngine &engine, const QString &key)
{
    ChatPage *page = openChat(engine);
    // An empty string can also mean that no chat is open, so a test for absent text should first
    // make sure that one is.
    return page ? page->rowDelegate()->textOfKey(*page->list(), key) : QString();
}

bool TwoUsersEndToEndTest::showsPart(const TwoUsersEngine &engine, const QString &key)
{
    ChatPage *page = openChat(engine);
    if (!page)
        return false;
    const auto *model = qobject_cast<const ChatRowModel *>(page->list()->model());
    for (const SharedChatRow &row : model->rows()) {
        // A part's key ends in a hyphen and its row's id: "chatRead-42" belongs to row "42". The
        // hyphen is part of the comparison so that "chatRead-142" is not taken for row "42".
        if (!key.endsWith(QLatin1Char('-') + row->keyId()))
            continue;
        // Lays the row out from its data at the current viewport width, without asking whether it
        // is scrolled into view. If this row has no such part the loop goes on, since an id that
        // contains hyphens can let more than one row match the key.
        const auto layout = page->rowDelegate()->layoutOf(row, page->list()->viewport()->width());
        if (layout && layout->hitOfKey(key))
            return true;
    }
    return false;
}

std::optional<QRect> TwoUsersEndToEndTest::partRect(const TwoUsersEngine &engine, const QString &key)
{
    ChatPage *page = openChat(engine);
    if (!page)
        return std::nullopt;
    // No value comes back when no chat is open, so callers must check before using the rectangle
    // for a click.
    return page->rowDelegate()->rectOfKey(*page->list(), key);
}

void TwoUsersEndToEndTest::shoot(const TwoUsersEngine &engine, const QString &step)
{
    // Lets pending layout and repaint work run first, so the picture shows the current state.
    QCoreApplication::processEvents();
    // Gives names such as "01-sign-in-typed-alice.png". The same step taken twice for one engine
    // name replaces the earlier picture, and the folder must already exist, which SetUp sees to.
    const QString path = QDir(shotsFolder).filePath(step + QLatin1Char('-') + engine.name + QStringLiteral(".png"));
    EXPECT_TRUE(engine.root->grab().save(path)) << path.toStdString();
}

} // namespace orvane::test

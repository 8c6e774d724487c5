/*
 * Opens the phone settings page in a shown window, taps its rows and checks both what the page
 * displays and what reaches the stores and ports behind it. A test takes its arguments from
 * args(), swaps the ports it cares about, pushes the page with openSettings() and finds widgets by
 * key. The permission port and data sources are fixture members the page works on too, so a test
 * can change an answer while the page is open. Results of coroutines are mostly awaited with
 * spinUntil(), while something that must stay absent gets a settle() before the check.
 */
#include "settings_fixture.h"

#include "chat/chat_recall_notice_store.h"
#include "chat/chat_run_services.h"
#include "core/api/io_core_client.h"
#include "fake_server.h"
#include "im/hidden/hidden_controller.h"
#include "im/hidden/hidden_records.h"
#include "im/hidden/hidden_store.h"
#include "im/read/data_source_controller.h"
#include "im/stores/read_receipts_store.h"
#include "im/stores/data_source_store.h"
#include "manual_time.h"
#include "phone/settings/push_phone_settings.h"
#include "phone/settings/settings_page.h"
#include "phone/settings/settings_state.h"
#include "ui/kit/dsk_switch.h"
#include "ui/prefs/dialog_motion_store.h"

#include <QGuiApplication>

namespace orvane::test {
namespace {

class SettingsPageTest : public SettingsWindowTest
{
protected:
    PhoneSettingsArgs args(const QString &channel = QStringLiteral("beta"))
    {
        PhoneSettingsArgs made;
        made.theme = theme;
        made.channel = channel;
        made.notifyPermission = permission;
        // A bare pointer to a fixture member. Members of this class die before the base's window
        // does, so TearDown() has to pop the pages while sources still exists.
        made.dataSources = &sources;
        made.hidden = [] { return nullptr; };
        made.session.token = QStringLiteral("tok");
        made.session.accid = QStringLiteral("alice");
        made.signOut = [this]() -> QCoro::Task<void> {
            ++signOuts;
            // Read inside the callback, because a depth read afterwards could not tell whether the
            // pages left before or after the sign-out began.
            depthAtSignOut = stack->depth();
            co_return;
        };
        return made;
    }

    SettingsPage *openSettings(PhoneSettingsArgs made)
    {
        pushPhoneSettings(home, std::move(made));
        settle();
        // Null when no visible widget has the key and also when that widget is of another type, so
        // one ASSERT_NE in the caller covers both.
        return dynamic_cast<SettingsPage *>(shown(QStringLiteral("settings-page")));
    }

    QString valueOf(const QString &key) const
    {
        // Takes the first label with this key and looks no further if it is hidden, unlike
        // shown(). A missing or hidden label reads as an empty string, so comparing with real text
        // also proves that the label is visible.
        auto *label = window.findChild<QLabel *>(key);
        return label && label->isVisible() ? label->text() : QString();
    }

    std::shared_ptr<ScriptedNotifyPermission> permission = std::make_shared<ScriptedNotifyPermission>();
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    // Built from storage, which therefore has to be declared above it.
    DataSourceController sources{false, createDataSourceStore(storage)};
    int signOuts = 0;
    int depthAtSignOut = 0;
};

// Test channels offer the data source; any other channel leaves it out, and sign-out then
// follows the storage row.
TEST_F(SettingsPageTest, OnlyTestChannelsOfferTheDataSource)
{
    const struct
    {
        const char *channel;
        // The channel name is matched exactly: "beta" offers the row, while "Beta" and the empty
        // name do not.
        bool offered;
    } cases[] = {{"beta", true}, {"dev", true}, {"stable", false}, {"", false}, {"Beta", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.channel);
        SettingsPage *page = openSettings(args(QString::fromLatin1(c.channel)));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(shown(QStringLiteral("dataSourceDebug")) != nullptr, c.offered);
        for (const char *key : {"settingsLanguage", "settingsMessageNotify", "settings-hidden-storage",
                                "settings-blocklist", "settingsStorageSpace", "logoutButton"})
            EXPECT_NE(shown(QString::fromLatin1(key)), nullptr) << key;
        if (c.offered)
            EXPECT_EQ(valueOf(QStringLiteral("dataSourceDebug-value")), QStringLiteral("自动（本地 → 云信 → 核服）"));
        // Back to the bare home before the next round, or shown() could find a row of the previous
        // channel's page.
        stack->pop();
        settle();
    }
}

TEST_F(SettingsPageTest, TheDataSourceSheetChecksTheEffectiveSourceAndSetsTheChosenOne)
{
    ASSERT_NE(openSettings(args()), nullptr);
    tap(QStringLiteral("dataSourceDebug"));
    ASSERT_NE(sheet(), nullptr);
    for (const char *key : {"dataSource-auto", "dataSource-local", "dataSource-nim", "dataSource-core"})
        EXPECT_NE(shown(QString::fromLatin1(key)), nullptr) << key;
    tap(QStringLiteral("dataSource-nim"));
    // The row is awaited because the choice may need longer than the five short waits that tap()
    // makes.
    ASSERT_TRUE(spinUntil([&] { return valueOf(QStringLiteral("dataSourceDebug-value")) == QStringLiteral("仅云信"); }));
    EXPECT_EQ(sources.effective(), OvixDataSource::Nim);

    // Closing the sheet otherwise changes nothing.
    tap(QStringLiteral("dataSourceDebug"));
    ASSERT_NE(sheet(), nullptr);
    // keyClick() needs a real widget, which is why the sheet is asserted non-null just above.
    QTest::keyClick(sheet(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(sources.effective(), OvixDataSource::Nim);
}

// The guide waits for the first answer, stays away while notifications are granted, and
// comes once the user turned them off and the app is active again.
TEST_F(SettingsPageTest, TheNotificationGuideFollowsTheCheckWhenTheAppComesBack)
{
    permission->answer = NotifyPermission::granted;
    ASSERT_NE(openSettings(args()), nullptr);
    ASSERT_TRUE(spinUntil([&] { return permission->checks >= 1; }));
    // check() raises its counter before it returns an answer, so checks >= 1 does not yet mean
    // that the page has taken the answer in. Without these turns the guide's absence would prove
    // little.
    settle();
    EXPECT_EQ(shown(QStringLiteral("settingsNotifyClosed")), nullptr);

    // This changes only what the next check() returns; the page is not told, so the guide must
    // stay away until something makes it ask again.
    permission->answer = NotifyPermission::permanent;
    settle();
    EXPECT_EQ(shown(QStringLiteral("settingsNotifyClosed")), nullptr) << "nothing asks again before the app returns";
    // Emitting Qt's signal by hand plays the user's return to the app without depending on real
    // window focus.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(spinUntil([&] { return shown(QStringLiteral("settingsNotifyClosed")) != nullptr; }));
    EXPECT_TRUE(texts(&window).contains(QStringLiteral("通知已关闭，点此去开启")));
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("phone-settings-guide.png")));
    tap(QStringLiteral("settingsNotifyClosed"));
    EXPECT_EQ(permission->opened, 1);

    permission->answer = NotifyPermission::granted;
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(spinUntil([&] { return shown(QStringLiteral("settingsNotifyClosed")) == nullptr; }));
}

// On Linux the answer is whether a notification service is on the session bus.
TEST_F(SettingsPageTest, WithoutANotificationServiceTheGuideShows)
{
    for (const bool serviceThere : {true, false}) {
        SCOPED_TRACE(serviceThere);
        PhoneSettingsArgs made = args();
        // Uses IoNotifyPermission with its query replaced, so the step from "service there or not"
        // to the permission answer is tested along with the page. The flag is captured by value,
        // giving each round its own answer.
        made.notifyPermission = std::make_shared<IoNotifyPermission>(
            IoNotifyPermission::ServiceQuery([serviceThere]() -> QCoro::Task<bool> { co_return serviceThere; }));
        ASSERT_NE(openSettings(std::move(made)), nullptr);
        // With the service there the guide must never come, so there is no event to wait for; both
        // rounds simply get ten turns.
        settle(10);
        EXPECT_EQ(shown(QStringLiteral("settingsNotifyClosed")) != nullptr, !serviceThere);
        stack->pop();
        settle();
    }
}

// Without a notification service there is nothing to turn on: the row says that none runs,
// and a tap looks again, saying so when there is still none and going once one answers.
TEST_F(SettingsPageTest, WithoutANotificationServiceATapChecksAgain)
{
    bool serviceThere = false;
    int asked = 0;
    PhoneSettingsArgs made = args();
    made.notifyPermission =
        std::make_shared<IoNotifyPermission>(IoNotifyPermission::ServiceQuery([&]() -> QCoro::Task<bool> {
            ++asked;
            co_return serviceThere;
        }));
    ASSERT_NE(openSettings(std::move(made)), nullptr);
    ASSERT_TRUE(spinUntil([&] { return shown(QStringLiteral("settingsNotifyClosed")) != nullptr; }));
    const QStringList said = texts(&window);
    EXPECT_TRUE(said.contains(SettingsPageState::kNoNotifyService)) << said.join('|').toStdString();
    EXPECT_TRUE(said.contains(SettingsPageState::kCheckAgain));
    EXPECT_FALSE(said.contains(QStringLiteral("通知已关闭，点此去开启")));
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("phone-settings-no-service.png")));

    // The count is taken after opening, so the test does not depend on how often the page asks
    // while it opens. From here each tap must add exactly one query.
    const int before = asked;
    tap(QStringLiteral("settingsNotifyClosed"));
    // The toast marks the end of the tap's check; the count and the row are read only after it.
    ASSERT_TRUE(spinUntil([&] { return toasts().contains(SettingsPageState::kStillNoNotifyService); }));
    EXPECT_EQ(asked, before + 1);
    EXPECT_NE(shown(QStringLiteral("settingsNotifyClosed")), nullptr);

    serviceThere = true;
    tap(QStringLiteral("settingsNotifyClosed"));
    ASSERT_TRUE(spinUntil([&] { return shown(QStringLiteral("settingsNotifyClosed")) == nullptr; }));
    EXPECT_EQ(asked, before + 2);
}

// Closes the page while its permission check is suspended, then lets the check finish with no page
// left to receive the answer.
TEST_F(SettingsPageTest, ThePageClosedWhileTheCheckRunsStaysClean)
{
    // Set before the page opens, since check() reads both hold and answer when it is called: it
    // copies "permanent" and then parks at the gate.
    permission->hold = true;
    permission->answer = NotifyPermission::permanent;
    ASSERT_NE(openSettings(args()), nullptr);
    ASSERT_TRUE(spinUntil([&] { return permission->checks >= 1; }));
    EXPECT_EQ(shown(QStringLiteral("settingsNotifyClosed")), nullptr) << "no guide before the answer";
    stack->pop();
    settle();
    // Resumes the parked check after the page was popped. Whatever follows the answer must cope
    // with the page being gone and must not bring it back.
    permission->release.settle();
    settle();
    EXPECT_EQ(shown(QStringLiteral("settings-page")), nullptr);
}

// The stack is two deep with settings open. Dismissing the sheet keeps it at 2 with no sign-out;
// confirming must bring it to 1 before signOut runs, which depthAtSignOut records.
TEST_F(SettingsPageTest, SignOutAsksThenDropsThePagesAboveTheHomeBeforeSigningOut)
{
    ASSERT_NE(openSettings(args()), nullptr);
    // Cancelled, or closed by its close control: the user stays.
    tap(QStringLiteral("logoutButton"));
    ASSERT_NE(sheet(), nullptr);
    EXPECT_TRUE(texts(sheet()).contains(QStringLiteral("退出后需重新登录才能使用。")));
    QTest::keyClick(sheet(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(signOuts, 0);
    EXPECT_EQ(stack->depth(), 2);

    tap(QStringLiteral("logoutButton"));
    // The confirm button belongs to the sheet opened by the tap before; tap() settles after each
    // click, so the sheet is there to be found.
    tap(QStringLiteral("logoutConfirmButton"));
    ASSERT_TRUE(spinUntil([&] { return signOuts == 1; }));
    EXPECT_EQ(depthAtSignOut, 1) << "the routes above the home went first";
    EXPECT_EQ(stack->depth(), 1);
}

// Adds a hidden-conversation controller, attached for "alice" and talking to a fake server, for
// the tests that change where hidden records are kept.
class SettingsHiddenStorageTest : public SettingsPageTest
{
protected:
    void SetUp() override
    {
        // The reply is registered before attach() runs, so a fetch made during it finds the
        // "device" mode.
        server.on(kGet, FakeReply::ok(R"({"mode":"device","keys":[]})"));
        runTask(controller.attach(QStringLiteral("alice"), QStringLiteral("tok")));
    }

    const QString kGet = QStringLiteral("GET /api/v1/me/hidden-records");
    const QString kPut = QStringLiteral("PUT /api/v1/me/hidden-records");
    ManualTime time{1'773'000'000'000'000};
    FakeServer server;
    // Its initializer uses the server's address, the clock and the base fixture's storage, so time
    // and server must stay declared above it.
    HiddenConversationController controller{
        createHiddenConversationStore(storage),
        std::make_shared<HiddenRecordsClient>(server.baseUrl(), HiddenRecordsClient::kTimeLimit, time), time};
};

TEST_F(SettingsHiddenStorageTest, AModeTheServerRefusesGivesTheSnackAndTheRowKeepsTheMode)
{
    PhoneSettingsArgs made = args();
    // Replaces the null controller from args(); without this the storage row would open no sheet.
    made.hidden = [this] { return &controller; };
    ASSERT_NE(openSettings(std::move(made)), nullptr);
    EXPECT_EQ(valueOf(QStringLiteral("settings-hidden-storage-value")), QStringLiteral("仅本机（默认）"));

    server.on(kPut, FakeReply::json(500, "{}"));
    tap(QStringLiteral("settings-hidden-storage"));
    tap(QStringLiteral("hiddenStorage-cloud"));
    ASSERT_TRUE(spinUntil([&] { return toasts().contains(QStringLiteral("没有改成")); }));
    // Read after the failure toast, so it shows that the refused choice left no trace: the row
    // still names the device mode.
    EXPECT_EQ(valueOf(QStringLiteral("settings-hidden-storage-value")), QStringLiteral("仅本机（默认）"));

    // Answers the same route anew, so an identical second attempt succeeds and the difference
    // comes from the server's reply alone.
    server.on(kPut, FakeReply::ok(R"({"mode":"cloud","keys":[]})"));
    tap(QStringLiteral("settings-hidden-storage"));
    tap(QStringLiteral("hiddenStorage-cloud"));
    ASSERT_TRUE(spinUntil(
        [&] { return valueOf(QStringLiteral("settings-hidden-storage-value")) == QStringLiteral("云端同步"); }));
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("phone-settings-page.png")));
}

// args() supplies a hidden getter that returns null. The row must still show a value, and tapping
// it must not open a sheet that would have nothing to act on.
TEST_F(SettingsPageTest, WithoutAPublishedControllerTheStorageRowReadsTheDefaultAndDoesNothing)
{
    ASSERT_NE(openSettings(args()), nullptr);
    EXPECT_EQ(valueOf(QStringLiteral("settings-hidden-storage-value")), QStringLiteral("仅本机（默认）"));
    tap(QStringLiteral("settings-hidden-storage"));
    EXPECT_EQ(sheet(), nullptr);
}

// The entries open their pages over the settings page: the block list with the session, the
// storage page, and the notification page without the keep-alive entry.
TEST_F(SettingsPageTest, EntriesOpenTheirPagesOverTheSettings)
{
    ManualTime time{1'773'000'000'000'000};
    FakeServer server;
    server.on(QStringLiteral("GET /api/v1/friends/blocklist"), FakeReply::never());
    PhoneSettingsArgs made = args();
    // args() leaves core unset; the block list page needs a client, here one that speaks to the
    // fake server.
    made.core = std::make_shared<IoCoreClient>(server.baseUrl(), time);
    ASSERT_NE(openSettings(std::move(made)), nullptr);
    const struct
    {
        const char *entry;
        const char *route;
    } cases[] = {{"settingsDisplay", "settingsDisplay"},
                 {"settingsLanguage", "settingsLanguage"},
                 {"settingsMessageNotify", "settingsMessageNotify"},
                 {"settings-blocklist", "blocklist"},
                 {"settingsStorageSpace", "storage"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        tap(QString::fromLatin1(c.entry));
        // Home, settings and the opened page make three. The do-not-disturb page below, reached
        // from the notification page, makes four.
        ASSERT_EQ(stack->depth(), 3);
        // The row's key and the route's name are separate strings: "settings-blocklist" opens
        // "blocklist" and "settingsStorageSpace" opens "storage".
        EXPECT_EQ(stack->top()->name(), QString::fromLatin1(c.route));
        if (QLatin1String(c.route) == QLatin1String("settingsMessageNotify")) {
            tap(QStringLiteral("settingsNotifyDnd"));
            ASSERT_EQ(stack->depth(), 4);
            EXPECT_EQ(shown(QStringLiteral("settingsKeepAlive")), nullptr) << "no entry reaches the keep-alive guide";
            stack->pop();
            settle();
        }
        // Closed while it may still be loading.
        stack->pop();
        settle();
    }
}

// The display and notification pages turn the switches of the engine the settings were opened
// in, kept in that engine's storage, which its chat pages and dialogs read.
TEST_F(SettingsPageTest, SwitchesLandInTheStoresOfTheSettingsEngine)
{
    // Kept apart from the fixture's own storage, so a switch that writes to the wrong one is
    // caught by the last loop.
    auto engineStorage = std::make_shared<MemorySecureStorage>();
    DialogMotionStore motion(engineStorage);
    PhoneSettingsArgs made = args();
    made.chat = std::make_shared<ChatRunServices>();
    made.chat->readReceipts = std::make_shared<ShowReadReceiptStore>(engineStorage);
    made.chat->recallNotices = std::make_shared<ShowRecallNoticeStore>(engineStorage);
    made.dialogMotion = &motion;
    // Passed as a copy, not moved, because the test goes on using made.chat. Both copies share the
    // same store objects through their shared pointers.
    ASSERT_NE(openSettings(made), nullptr);

    tap(QStringLiteral("settingsMessageNotify"));
    // The switches are clicked only once both stores have loaded, so that each click starts from a
    // known value.
    ASSERT_TRUE(spinUntil([&] { return made.chat->readReceipts->loaded() && made.chat->recallNotices->loaded(); }));
    settle();
    for (const char *key : {"settingsShowReadReceipt", "settingsRecallNotice"}) {
        auto *toggle = dynamic_cast<DskSwitch *>(shown(QString::fromLatin1(key)));
        ASSERT_NE(toggle, nullptr) << key;
        toggle->click();
        settle();
    }
    EXPECT_FALSE(made.chat->readReceipts->show());
    EXPECT_FALSE(made.chat->recallNotices->show());
    stack->pop();
    settle();

    tap(QStringLiteral("settingsDisplay"));
    ASSERT_TRUE(spinUntil([&] { return motion.loaded(); }));
    settle();
    auto *motionSwitch = dynamic_cast<DskSwitch *>(shown(QStringLiteral("displayDialogMotion")));
    ASSERT_NE(motionSwitch, nullptr);
    EXPECT_TRUE(motionSwitch->value());
    motionSwitch->click();
    settle();
    EXPECT_FALSE(motion.enabled());

    const struct
    {
        QString key;
        const char *what;
    } stored[] = {{showReadReceiptKey(), "read receipts"},
                  {showRecallNoticeKey(), "recall notices"},
                  {dialogMotionStorageKey(), "dialog motion"}};
    for (const auto &c : stored) {
        // A switch turned off is stored as "0" in the engine's storage, and the same key must be
        // absent from the fixture's storage, not merely hold another value.
        EXPECT_EQ(runTask(engineStorage->read(c.key)), QStringLiteral("0")) << c.what;
        EXPECT_EQ(runTask(storage->read(c.key)), std::nullopt) << c.what;
    }
}

} // namespace
} // namespace orvane::test

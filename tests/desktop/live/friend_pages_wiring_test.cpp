/*
 * Runs the live home page in a real window against a loopback server and checks two pages pushed
 * on top of it: the blocklist, opened from settings, and the friend requests. The fixture sets up
 * server replies, dependencies and window in that order, because the home page starts loading once
 * it is built. Network replies need the real event loop, so the tests spin until a widget shows,
 * while timers run on manual time. IM events are raised by hand through the session's own SDK.
 */
#include "contacts/friend_push.h"
#include "contacts/friend_read_store.h"
#include "core/api/io_core_client.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/live/dsk_live_friend_pages.h"
#include "desktop/live/dsk_live_home_page.h"
#include "desktop/shell/dsk_framed_page.h"
#include "desktop/shell/dsk_list_column.h"
#include "desktop/shell/dsk_shell_view.h"
#include "fake_server.h"
#include "im/session/nim_conversation_ids.h"
#include "im/session/nim_session.h"
#include "im/stores/notify_user_settings_store.h"
#include "imsdk/nim_user_service.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_standin/standin_nim_sdk.h"
#include "live_page_fixture.h"
#include "manual_time.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"
#include "shot.h"
#include "shot_font.h"
#include "ui/nav/page_stack.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Repeats because handling one event can post more. Deferred deletes are sent explicitly, since
// processEvents alone does not carry them out.
void friendPagesPump()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Must return void because of the ASSERT. A missing widget fails the test but leaves just this
// helper, so the caller goes on.
void friendPagesClick(QWidget *widget)
{
    ASSERT_TRUE(widget);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    friendPagesPump();
}

// An IM session that is signed in at once, over an SDK of its own whose events the test
// raises.
class FriendPagesNimSession final : public NimSession
{
public:
    explicit FriendPagesNimSession(ManualTime &time)
        : sdk_(std::make_shared<ImServiceSide>(QStringLiteral("k"), time, permissiveServiceRules()), time), ids_(sdk_)
    {
    }

    // Finishes without looking at its arguments, so the home page never waits for a login.
    QCoro::Task<void> ensureLoggedIn(QString, QString, std::shared_ptr<CoreClient>, std::optional<int>, bool) override
    {
        co_return;
    }
    QCoro::Task<void> logout() override { co_return; }
    QCoro::Task<void> logoutAndForgetToken(QString) override { co_return; }
    // Stays empty even after ensureLoggedIn; no account is tracked here.
    std::optional<QString> signedInAccount() const override { return std::nullopt; }
    bool offlineMode() const override { return false; }
    bool initialised() const override { return true; }
    NimSdk &sdk() override { return sdk_; }
    SdkNimConversationIdSource &conversationIds() override { return ids_; }

private:
    // Has to stand before ids_, which is built from it; members are built in the order of
    // declaration.
    StandInNimSdk sdk_;
    SdkNimConversationIdSource ids_;
};

// The program's live home page of ov1 as the root of a window's page stack, over the
// loopback server and manual time; its friend requests keep their read ids in memory.
class FriendPagesWiringTest : public ::testing::Test
{
protected:
    // Replies are registered first, so they are ready when the page sends its first requests.
    FriendPagesWiringTest()
    {
        server.on(QStringLiteral("GET /api/v1/conversations"), FakeReply::ok(R"({"items":[]})"));
        server.on(QStringLiteral("GET /api/v1/friends"), FakeReply::ok(R"({"items":[],"has_more":false})"));
        // Built anew for each request from the current content of blocked, so a test changes the
        // next reply by editing that list. With "ov5" in it the reply holds one item; when it is
        // empty, items is [].
        server.on(QStringLiteral("GET /api/v1/blocks"), [this](const RecordedRequest &) {
            QByteArray items;
            for (const QString &accid : std::as_const(blocked))
                items += (items.isEmpty() ? "" : ",") + QStringLiteral(R"({"accid":"%1","nickname":"拉黑的%1"})").arg(accid).toUtf8();
            return FakeReply::ok("{\"items\":[" + items + "],\"has_more\":false}");
        });
        server.on(QStringLiteral("GET /api/v1/friends/requests"),
                  FakeReply::ok(R"({"items":[{"id":5,"from_accid":"ov5","to_accid":"ov1","status":"pending",)"
                                R"("created_at":"2026-03-07T10:00:00Z","nickname":"五"},)"
                                R"({"id":6,"from_accid":"ov6","to_accid":"ov1","status":"pending",)"
                                R"("created_at":"2026-03-07T09:00:00Z","nickname":"六"}]})"));
        args.core = core;
        args.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
        args.nim = nim;
        // Comes before the single assignments below, so that those have the last word on the
        // settings and friends fields.
        liveHomePageOnManualTime(deps, time, trace);
        deps.settings.clock = &time;
        deps.settings.notify = &notify;
        deps.friends.timers = &time;
        deps.friends.bus = &bus;
        deps.friends.store = readStore;
        deps.friends.foreground = [] { return true; };
        // Turns the ring off in the stored settings before the switches are made from them;
        // runTask makes sure the update has finished.
        runTask(notify.update(NotifyUserSettings{}.copyWith({.ring = false})));
        deps.friends.switches = NotifySwitches(&notify, &time);

        window.resize(1024, 640);
        stack = new PageStack(&window);
        stack->resize(window.size());
        page = new DskLiveHomePage(args, deps);
        stack->setRoot(page, {QStringLiteral("home")});
        window.show();
        // The first load uses real sockets, so it is waited for here; tests start from a home page
        // at rest.
        EXPECT_TRUE(spinUntil([this] { return !page->home().busy(); }));
        friendPagesPump();
    }

    ~FriendPagesWiringTest() override
    {
        // Answers requests the server may still be holding, so that nothing stays open while the
        // pages go.
        server.answerHeld(FakeReply::json(503, "{}"));
        friendPagesPump();
        // Deleted by hand, ahead of its parent window, so that the pump below can finish deferred
        // deletes while the server, bus and stores still exist.
        delete stack;
        friendPagesPump();
    }

    template<typename T = QWidget>
    T *find(const QString &key) const
    {
        return window.findChild<T *>(key);
    }

    // True only if the widget exists and is visible, which in Qt includes its parents being
    // visible.
    bool showing(const QString &key) const
    {
        const QWidget *widget = find(key);
        return widget && widget->isVisible();
    }

    // Name of the page inside the frame on top of the stack; empty if the stack has no top or its
    // page is not a framed one, such as the home page.
    QString framedPageName() const
    {
        const auto *host = stack->top() ? dynamic_cast<DskFramedPageHost *>(stack->top()->page()) : nullptr;
        return host ? host->page()->objectName() : QString();
    }

    // The order matters: core is built from server and time, and deps keeps pointers to time,
    // notify and bus, so those are declared earlier and destroyed later.
    FakeServer server;
    ManualTime time;
    BootTraceRing trace{[](const QString &) {}, time, time};
    std::shared_ptr<CoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl(), time);
    std::shared_ptr<FriendPagesNimSession> nim = std::make_shared<FriendPagesNimSession>(time);
    NotifyUserSettingsStore notify{std::make_shared<MemorySecureStorage>()};
    std::shared_ptr<FriendReadStore> readStore = createFriendReadStore(std::make_shared<MemorySecureStorage>());
    FriendPushBus bus;
    LiveHomeArgs args;
    DskLiveHomePageDeps deps;
    QStringList blocked{QStringLiteral("ov5")};
    QWidget window;
    PageStack *stack = nullptr;
    DskLiveHomePage *page = nullptr;
};

TEST_F(FriendPagesWiringTest, TheSettingsBlocklistRowPushesTheBlocklistThatFollowsTheImEvents)
{
    page->shell().state().list().selectPane(DskPane::settings);
    friendPagesPump();
    // The settings pane fills in through the event loop, so the row is waited for before it is
    // clicked.
    ASSERT_TRUE(spinUntil([this] { return showing(QStringLiteral("dsk-settings-blocklist")); }));
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("dsk_settings_blocklist_row.png")));
    }
    friendPagesClick(find(QStringLiteral("dsk-settings-blocklist")));
    // The home page and the blocklist above it.
    ASSERT_EQ(stack->depth(), 2);
    EXPECT_EQ(framedPageName(), QStringLiteral("blocklistPage"));
    ASSERT_TRUE(spinUntil([this] { return showing(QStringLiteral("blocklist-row-ov5")); }));
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("dsk_blocklist_page.png")));
    }

    // Unblocked on another device: the IM service tells, and the list is read again.
    blocked.clear();
    // blocked is emptied first, because this event makes the page ask the server again; the other
    // order could bring the old list back.
    Q_EMIT nim->sdk().userService().blockListRemoved(QStringLiteral("ov5"));
    ASSERT_TRUE(spinUntil([this] { return showing(QStringLiteral("blocklist-empty")); }));
    // One read when the page opened and one after the event.
    EXPECT_EQ(server.count(QStringLiteral("GET /api/v1/blocks")), 2);

    // Keys go to the focused widget as they would in use; without focus the top page gets the key.
    // Escape must then pop back to the home page.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : stack->top()->page(), Qt::Key_Escape);
    friendPagesPump();
    EXPECT_EQ(stack->depth(), 1);
}

TEST_F(FriendPagesWiringTest, TheRequestsPageCountsItsPendingRequestsAsSeenOnTheLiveHomesCursor)
{
    DskFriendRequests &requests = page->friendRequests();
    // Fetches the two pending requests into the home page's own counter, which gives the test an
    // unread count to clear.
    runTask(requests.poll());
    friendPagesPump();
    ASSERT_EQ(requests.unreadCount(), 2);
    // Remembered because the home page may have polled before; the later check looks at the
    // increase only.
    const int polls = server.count(QStringLiteral("GET /api/v1/friends/requests"));

    QList<FriendOpening> opened;
    // Passes the home page's own requests object, so that what the opened page marks as seen
    // lowers the count the home page shows.
    dskOpenFriendRequestsPage(page, core, args.session, &requests,
                              [&opened](const FriendOpening &opening) { opened.append(opening); });
    friendPagesPump();
    ASSERT_EQ(framedPageName(), QStringLiteral("friendsPage"));
    ASSERT_TRUE(spinUntil([this] { return showing(QStringLiteral("friendRequest-5")); }));
    EXPECT_EQ(requests.unreadCount(), 0);
    // Seen ids are also saved, under the signed-in account, so both 5 and 6 must be in the store.
    EXPECT_EQ(runTask(readStore->load(QStringLiteral("ov1"))), (QSet<qint64>{5, 6}));
    EXPECT_EQ(server.count(QStringLiteral("GET /api/v1/friends/requests")), polls + 1)
        << "the page's own load only: the phone's badge is not asked on the desktop";

    // A click on a row reports the person through the callback, with accid and nickname taken from
    // the server's item 6.
    friendPagesClick(find(QStringLiteral("friendRequest-6")));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].person.accid, QStringLiteral("ov6"));
    EXPECT_EQ(opened[0].person.displayName(), QStringLiteral("六"));
}

} // namespace
} // namespace orvane::test

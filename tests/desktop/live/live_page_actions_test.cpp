#include "ui/window/app_visibility.h"
#include "desktop/live/dsk_delete_conversation.h"
#include "chat/screens/chat_page.h"
#include "chat/screens/chat_page_state.h"
#include "desktop/live/dsk_live_chat.h"
#include "desktop/panes/contacts/dsk_new_friends_controller.h"
#include "desktop/panes/contacts/dsk_new_friends_pane.h"
#include "live_page_fixture.h"
#include "scoped_env.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// The live home page with its row menu wired to the live home: the shell's menu choices
// reach the row actions, pop-outs open through the page's ports and snacks show as toasts.
class LivePageActionsTest : public LivePageFixture
{
protected:
    LivePageActionsTest() : LivePageFixture(1'700'100'000'000'000)
    {
        server.on(QStringLiteral("GET /api/v1/conversations"),
                  FakeReply::ok(R"({"items":[{"id":7,"conv_type":"p2p","peer":{"accid":"ov2","nickname":"小二"},)"
                                R"("last":{"body":"下午三点对一下方案","at":"2023-11-14T22:10:00Z"}},)"
                                R"({"id":8,"conv_type":"team","peer":{"team_id":"41","name":"产品设计组"},)"
                                R"("last":{"body":"收到","at":"2023-11-14T21:00:00Z"}}]})"));
        server.on(QStringLiteral("GET /api/v1/friends"), FakeReply::ok(R"({"items":[],"has_more":false})"));
        server.on(QStringLiteral("GET /api/v1/teams/41"), FakeReply::json(500, "{}"));
        server.on(QStringLiteral("DELETE /api/v1/conversations/7"), FakeReply::ok());
        deps.ports = [this] { return ports; };
        deps.home.cloudDeletes = [] { return std::shared_ptr<ConvCloudDeleteQueue>(); };
    }

    DskLiveHomePage &showPage()
    {
        makePage();
        EXPECT_TRUE(spinUntil([this] { return page->home().rows().size() == 2 && !page->home().busy(); }));
        return *page;
    }

    DskPorts ports = createDskPortsFor();
};

TEST_F(LivePageActionsTest, TheShellsRowMenuReachesTheRowActions)
{
    DskLiveHomePage &shown = showPage();
    const std::optional<DskThreadBoard> &threads = shown.shell().state().inputs().threads;
    ASSERT_TRUE(threads.has_value());
    ASSERT_TRUE(threads->onMenu) << "the row menu is offered";

    threads->onMenu(QStringLiteral("t:41"), DskThreadMenu::popout);
    ASSERT_TRUE(spinUntil([this] { return ports.window->openChildren().contains(QStringLiteral("chat:t:41")); }));

    shown.shell().state().inputs().threads->onMenu(QStringLiteral("p:ov2"), DskThreadMenu::remove);
    ASSERT_TRUE(spinUntil([this] { return toasts().contains(kDskDeletedText); }));
    EXPECT_EQ(shown.shell().state().inputs().threads->rows.size(), 1);

    if (const QString folder = qEnvironmentVariable("ORVANE_SNAPSHOT_DIR"); !folder.isEmpty()) {
        QCoreApplication::processEvents();
        shown.grab().save(QDir(folder).filePath(QStringLiteral("live-home-page-deleted.png")));
    }
}

// Leaving offline mode reaches the chat page already open: it sends at once, without opening
// another conversation first.
TEST_F(LivePageActionsTest, TheOpenChatSendsOnceTheLinkIsBack)
{
    test::ScopedEnv harness{"ORVANE_TEST_HARNESS", "true"}; // texts go through the product server
    const QString post = QStringLiteral("POST /api/v1/conversations/7/messages");
    server.on(QStringLiteral("GET /api/v1/conversations/7/messages"), FakeReply::ok(R"({"items":[],"has_more":false})"));
    server.on(post, FakeReply::ok(R"({"id":90,"client_msg_id":"c1","sender_accid":"ov1","body":"在吗",)"
                                  R"("sent_at":"2023-11-14T22:11:00Z","status":"sent"})"));
    args.offline = true;
    DskLiveHomePage &live = showPage();
    test::runTask(live.home().open(QStringLiteral("p:ov2")));
    QPointer<ChatPage> chat = live.chat().page();
    ASSERT_TRUE(chat);
    ASSERT_TRUE(spinUntil([&] { return !chat->state().loading() && !chat->state().pulling(); }));
    EXPECT_TRUE(chat->state().sendHeld());

    LiveHomeArgs online = live.home().args();
    online.offline = false;
    online.core = std::make_shared<IoCoreClient>(server.baseUrl(), time);
    live.home().setArgs(online);
    ASSERT_EQ(live.chat().page(), chat.data()) << "the same page stays open";
    EXPECT_FALSE(chat->state().sendHeld());
    EXPECT_EQ(chat->state().client(), online.core);
    QStringList said;
    QObject::connect(&chat->state(), &ChatPageState::snack, [&said](const QString &text) { said.append(text); });
    chat->state().setInput(QStringLiteral("在吗"));
    EXPECT_TRUE(test::runTask(chat->state().send())) << said.join(' ').toStdString();
    EXPECT_EQ(server.count(post), 1);
}

// The opened row's chat page is kept per conversation and is where dropped files go.
TEST_F(LivePageActionsTest, TheOpenedRowGetsItsOwnChatPageAndTheDrops)
{
    server.on(QStringLiteral("GET /api/v1/conversations/7/messages"), FakeReply::ok(R"({"items":[],"has_more":false})"));
    server.on(QStringLiteral("GET /api/v1/conversations/8/messages"), FakeReply::ok(R"({"items":[],"has_more":false})"));
    DskLiveHomePage &live = showPage();
    EXPECT_FALSE(live.chat().page());

    // Each page's first load must be over before the test ends: nothing may answer later.
    auto settled = [](ChatPage *page) {
        return spinUntil([page] { return !page->state().loading() && !page->state().pulling(); });
    };
    test::runTask(live.home().open(QStringLiteral("p:ov2")));
    ASSERT_TRUE(live.chat().page());
    QPointer<ChatPage> first = live.chat().page();
    ASSERT_TRUE(settled(first));
    EXPECT_EQ(live.shell().findChild<QWidget *>(QStringLiteral("dsk-thread")), first.data());
    test::runTask(live.home().load()); // a rebuild of the same conversation keeps its page
    EXPECT_EQ(live.chat().page(), first.data());

    QStringList dropped;
    test::runTask(live.home().open(QStringLiteral("t:41")));
    ChatPage *second = live.chat().page();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first.data());
    ASSERT_TRUE(settled(second));
    second->state().hooks().acceptDrop = [&dropped](QStringList paths) -> QCoro::Task<void> {
        dropped += paths;
        co_return;
    };
    test::runTask(live.chat().hub().accept({{QStringLiteral("/tmp/a.png")}}));
    EXPECT_EQ(dropped, QStringList{QStringLiteral("/tmp/a.png")});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first); // the old page is gone once its events ran

    live.home().close();
    EXPECT_FALSE(live.chat().page());
    test::runTask(live.chat().hub().accept({{QStringLiteral("/tmp/b.png")}})); // nothing open: ignored
    EXPECT_EQ(dropped.size(), 1);
}

// The open chat keeps nothing read while the window is out of sight, and the list hears so.
TEST_F(LivePageActionsTest, TheOpenChatFollowsTheWindowOutOfSight)
{
    server.on(QStringLiteral("GET /api/v1/conversations/7/messages"), FakeReply::ok(R"({"items":[],"has_more":false})"));
    // The program's one foreground, over the page's window as the entry point sets it up.
    auto *visibility = new AppVisibility;
    visibility->install();
    deps.foreground = visibility;
    DskLiveHomePage &live = showPage();
    visibility->setParent(&live); // goes with the page that reads it
    visibility->watch(live.window());
    visibility->setApplicationState(Qt::ApplicationActive);
    test::runTask(live.home().open(QStringLiteral("p:ov2")));
    QPointer<ChatPage> chat = live.chat().page();
    ASSERT_TRUE(chat);
    ASSERT_TRUE(spinUntil([&] { return !chat->state().loading() && !chat->state().pulling(); }));
    EXPECT_TRUE(chat->state().mayMarkReadNow());

    live.hide();
    EXPECT_FALSE(chat->state().mayMarkReadNow());
    EXPECT_FALSE(chat->state().polling());
}

// A poll that finds a request shows the banner over the page and the contact badge; the
// banner's view action opens the new-friends pane and takes the banner away.
TEST_F(LivePageActionsTest, AFoundFriendRequestShowsTheBannerAndOpensTheNewFriendsPane)
{
    server.on(QStringLiteral("GET /api/v1/friends/requests"),
              FakeReply::ok(R"({"items":[{"id":5,"from_accid":"u5","to_accid":"ov1","status":"pending",)"
                            R"("created_at":"2026-03-07T10:00:00Z","nickname":"小五"}]})"));
    deps.friends.foreground = [] { return true; };
    runTask(notify.update(NotifyUserSettings{}.copyWith({.ring = false})));
    deps.friends.switches = NotifySwitches(&notify, &time);
    DskLiveHomePage &live = showPage();
    test::runTask(live.friendRequests().poll());
    auto *banner = live.findChild<QWidget *>(QStringLiteral("dsk-friend-banner"));
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(live.shell().state().inputs().contacts->pendingRequests, 1);
    EXPECT_EQ(banner->geometry().right(), live.width() - 16 - 1);

    live.friendRequests().openFriendRequestsFromBanner();
    EXPECT_EQ(live.shell().state().list().pane(), DskPane::contacts);
    EXPECT_TRUE(live.shell().state().list().showNewFriends());
    EXPECT_EQ(live.shell().state().inputs().contacts->pendingRequests, 0);
    ASSERT_TRUE(live.findChild<QWidget *>(QStringLiteral("dsk-new-friends-pane")));
    // Every pane's own load (the stage makes one per rebuild) must be over before the test ends.
    EXPECT_TRUE(spinUntil([] {
        for (QWidget *widget : QApplication::allWidgets())
            if (auto *pane = dynamic_cast<DskNewFriendsPane *>(widget); pane && pane->controller()->loading())
                return false;
        return true;
    }));
    EXPECT_FALSE(live.findChild<QWidget *>(QStringLiteral("dsk-friend-banner")) &&
                 live.findChild<QWidget *>(QStringLiteral("dsk-friend-banner"))->isVisible());
}

TEST(DskChatPerson, ABlankNameShowsTheAccountId)
{
    const DskPerson blank = dskChatPerson(QStringLiteral("ov9"), QStringLiteral("  "), QString(), {});
    EXPECT_EQ(blank.name, QStringLiteral("ov9"));
    EXPECT_TRUE(blank.hasSession);
    const DskPerson named = dskChatPerson(QStringLiteral("ov9"), QStringLiteral(" 阿九 "), QStringLiteral("a.256.jpg"),
                                          [](const std::optional<QString> &path) { return path; });
    EXPECT_EQ(named.name, QStringLiteral("阿九"));
    EXPECT_EQ(named.avatarUrl, QStringLiteral("a.256.jpg"));
}

} // namespace
} // namespace orvane::test

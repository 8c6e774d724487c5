// Every road that opens a chat, in each face the program starts with: the engine's own start-up
// (with the face's start option), signed in over the loopback product server, then the road as
// the face offers it. The chat page it ends on must hold what its face owes it.
#include "engine_rig.h"
#include "app/home/home_controller.h"
#include "app/home/ovix_home.h"
#include "app/home/signed_in_services.h"
#include "im/hidden/hidden_controller.h"
#include "app/root/ovix_app.h"
#include "chat/screens/chat_page.h"
#include "chat/screens/chat_page_state.h"
#include "contacts/person_name_book.h"
#include "core/records/chat_card.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/host/desktop_host.h"
#include "desktop/live/dsk_live_chat.h"
#include "desktop/live/dsk_live_home.h"
#include "desktop/live/dsk_live_home_page.h"
#include "desktop/live/dsk_live_rows.h"
#include "desktop/live/dsk_peer_key.h"
#include "desktop/notify/dsk_notification_service.h"
#include "desktop/ports/dsk_ports.h"
#include "fake_server.h"
#include "friends/contacts_page.h"
#include "friends/forward_target_list.h"
#include "friends/forward_target_picker_page.h"
#include "friends/forward_target_picker_state.h"
#include "friends/friend_profile_state.h"
#include "im/session/nim_db_key.h"
#include "imsdk/nim_message.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_standin/standin_nim_sdk.h"
#include "legacy/win_shell_state.h"
#include "legacy/win_thread_view.h"
#include "legacy/windows_desktop_shell.h"
#include "legacy/windows_live_home.h"
#include "legacy/windows_live_home_page.h"
#include "manual_time.h"
#include "network_threads.h"
#include "notices/message_notify.h"
#include "people/friend_profile_page.h"
#include "phone/inbox/inbox_model.h"
#include "phone/inbox/inbox_page.h"
#include "phone/plus/home_plus_float_menu.h"
#include "notices/ops/ops_notice_host.h"
#include "phone/shell/home_shell.h"
#include "shot.h"
#include "shot_font.h"
#include "phone/social/social_page.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"
#include "sensitive/sensitive_runtime.h"
#include "teams/directory/team_directory_page.h"
#include "teams/profile/team_profile_page.h"
#include "teams/profile/team_profile_state.h"
#include "ui/kit/ovix_button.h"
#include "ui/nav/page_stack.h"
#include "ui/prefs/dialog_motion_store.h"
#include "ui/prefs/language_store.h"
#include "ui/window/app_layout.h"
#include "ui/window/app_visibility.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace orvane::test {
namespace {

// The faces of the one program: no option, --layout=phone, --shell=legacy.
enum class ChatFace { Desktop, Phone, Legacy };

const QString kRoadPeer = QStringLiteral("p1");
const QString kRoadPeerKey = QStringLiteral("p:p1");
const QString kRoadTeam = QStringLiteral("t9");
const QString kRoadTeamKey = QStringLiteral("t:t9");
constexpr qint64 kRoadPeerChat = 7;
constexpr qint64 kRoadTeamChat = 90;

class EngineChatRoadsTest;

// One road to a chat page: the face it runs in, whether its chat is pushed over the window (else
// it shows in the face's chat stage), the conversation it opens, and how the test takes it.
struct ChatRoad
{
    const char *name;
    ChatFace face;
    bool pushed;
    // The peer key of the conversation it opens ("p:<account>", "t:<team>").
    QString peerKey;
    std::function<ChatPage *(EngineChatRoadsTest &)> reach;
};

void PrintTo(const ChatRoad &road, std::ostream *out) { *out << road.name; }

class EngineChatRoadsTest : public ::testing::TestWithParam<ChatRoad>, protected EngineRig
{
public:
    EngineChatRoadsTest()
    {
        // The engine's window ports are the process's: none left by an earlier engine.
        dskLivePortHold().clear();
        // As the program's main fixes the face before the engine starts.
        switch (GetParam().face) {
        case ChatFace::Desktop: break;
        case ChatFace::Phone: fixCommandLineLayout(AppLayout::Phone); break;
        case ChatFace::Legacy: fixDskShell(QStringLiteral("legacy")); break;
        }
        serveSignedInHome();
        EngineEnvironment environment = EngineRig::environment();
        // The IM service in the process, where the product server's IM token for a1 signs in.
        imService->accounts().add(QStringLiteral("a1"), QStringLiteral("tok-a1"));
        // p1 wrote first, so a1's conversation with p1 is in the IM service's list.
        imService->accounts().add(kRoadPeer, QStringLiteral("tok-p1"), QStringLiteral("小一"));
        NimMessage hello;
        hello.text = QStringLiteral("在吗");
        EXPECT_TRUE(imService->messages().send(kRoadPeer, {}, QStringLiteral("p1|1|a1"), hello).ok());
        environment.makeSdk = [this] { return std::make_unique<StandInNimSdk>(imService, time); };
        environment.databaseKey = &databaseKey;
        environment.imFolder = folder.filePath(QStringLiteral("im"));
        root = runTask(startEngine({}, environment));
    }
    ~EngineChatRoadsTest() override { endEngine(root); }

    // What the signed-in faces and the roads ask the server for.
    void serveSignedInHome()
    {
        server.on(QStringLiteral("GET /api/v1/auth/nim-token"), FakeReply::ok(R"({"accid":"a1","token":"tok-a1"})"));
        server.on(QStringLiteral("GET /api/v1/conversations"),
                  FakeReply::ok(R"({"items":[{"id":7,"conv_type":"p2p","peer":{"accid":"p1","nickname":"小一"},)"
                                R"("last":{"body":"在吗","at":"2026-03-07T10:00:00Z","sender_accid":"p1"}}]})"));
        server.on(QStringLiteral("POST /api/v1/conversations"),
                  FakeReply::ok(R"({"id":7,"conv_type":"p2p","peer":{"accid":"p1","nickname":"小一"}})"));
        server.on(QStringLiteral("GET /api/v1/friends"),
                  FakeReply::ok(R"({"items":[{"accid":"p1","nickname":"小一"}],"has_more":false})"));
        server.on(QStringLiteral("GET /api/v1/users/p1/card"),
                  FakeReply::ok(R"({"accid":"p1","nickname":"小一","friend":true})"));
        server.on(QStringLiteral("GET /api/v1/teams/t9/lookup"),
                  FakeReply::ok(R"({"team_id":"t9","name":"九号群","member_count":2,"already_member":true})"));
        server.on(QStringLiteral("GET /api/v1/teams/t9"),
                  FakeReply::ok(R"({"team_id":"t9","name":"九号群","owner_accid":"a1","conversation_id":90,)"
                                R"("members":[{"accid":"a1","nickname":"我","role":"owner"},)"
                                R"({"accid":"p1","nickname":"小一","role":"member"}]})"));
        server.on(QStringLiteral("GET /api/v1/conversations/7/messages"), FakeReply::ok(R"({"items":[]})"));
        server.on(QStringLiteral("GET /api/v1/conversations/90/messages"), FakeReply::ok(R"({"items":[]})"));
    }

    // Signed in through the window's own hand-over: the start showed the sign-in window.
    void signIn()
    {
        runTask(root->home().controller().loggedIn(SessionInfo{QStringLiteral("a1"), QStringLiteral("tokA")}));
        root->show();
    }


    HomeShell *shell() const { return dynamic_cast<HomeShell *>(root->home().currentPage()); }

    // The desktop's signed-in page, shown, with the peer's row listed.
    DskLiveHomePage *signedInDesktop()
    {
        signIn();
        DskLiveHomePage *live = nullptr;
        const bool ready = spinUntil([&] {
            live = dynamic_cast<DskLiveHomePage *>(root->home().currentPage());
            if (!live || !live->home().mounted() || live->home().loading())
                return false;
            for (const DskRow &row : live->home().rows())
                if (row->peer.accid == kRoadPeer)
                    return true;
            return false;
        });
        EXPECT_TRUE(ready) << "the desktop home never listed the peer";
        if (ready)
            expectSignedInServices(QStringLiteral("roads-desktop-home.png"));
        return ready ? live : nullptr;
    }

    // What the home gives every face's signed-in page, one set whichever face shows it: the
    // operator notices' dialog host, the update banner, the message alerts, the account's name
    // book and hidden chats, and the face's own openers and pictures. The page is pictured as it
    // shows.
    void expectSignedInServices(const QString &picture)
    {
        QWidget *page = root->home().currentPage();
        ASSERT_NE(page, nullptr);
        SignedInServices *services = SignedInServices::of(page);
        ASSERT_NE(services, nullptr) << "the face's page has the home's signed-in services";
        EXPECT_NE(services->opsNotices(), nullptr) << "the operator notices' dialogs";
        EXPECT_NE(services->updateBanner(), nullptr) << "the update banner";
        EXPECT_NE(services->alerts(), nullptr) << "the message alerts";
        EXPECT_EQ(page->findChildren<OpsNoticeHost *>().size(), 1) << "one host, not one per face and one of the home's";
        EXPECT_EQ(PersonNameBook::instance().boundAccount(), QStringLiteral("a1"));
        HiddenConversationController *hidden = root->services().hidden.get();
        EXPECT_EQ(activeHiddenConversationController(), hidden) << "the run's hidden controller is the published one";
        ASSERT_NE(activeHiddenConversationController(), nullptr);
        EXPECT_EQ(activeHiddenConversationController()->accountId(), QStringLiteral("a1"));
        const SignedInFace &face = services->face();
        if (GetParam().face == ChatFace::Desktop) {
            EXPECT_TRUE(face.desktop);
            EXPECT_TRUE(bool(face.openMessageChat) && bool(face.openFriendRequests) && bool(face.openFriendProfile))
                << "the desktop's taps open in its own panes";
        } else {
            // Taps open over this face with its own screens, never through the desktop's panes.
            EXPECT_FALSE(face.desktop);
            EXPECT_TRUE(bool(face.screens.openChat) && bool(face.screens.openPerson));
            EXPECT_NE(face.screens.faces, nullptr) << "people's pictures";
            EXPECT_EQ(bool(face.openMessageChat), GetParam().face == ChatFace::Legacy)
                << "the legacy window selects the row; the phone pushes the chat";
        }
        EXPECT_TRUE(shotShowsContent(*root, picture));
    }

    // The phone's home shell, shown past its splash, with the peer's row listed.
    HomeShell *signedInPhone()
    {
        signIn();
        const bool ready = spinUntil([&] { return shell() && shell()->isVisible() && phoneRow(kRoadPeer).has_value(); });
        EXPECT_TRUE(ready) << "the phone list never listed the peer";
        if (ready)
            expectSignedInServices(QStringLiteral("roads-phone-home.png"));
        return ready ? shell() : nullptr;
    }

    std::optional<ConversationSummary> phoneRow(const QString &accid) const
    {
        if (!shell())
            return std::nullopt;
        for (const ConversationRow &row : shell()->inbox()->model().rows())
            if (row && row->peer.accid == accid)
                return *row;
        return std::nullopt;
    }

    // The legacy window's signed-in page, with the peer's row listed. Its list reads once as the
    // page comes up, before the IM sign-in has opened the conversations, and again on its reload
    // period: the row may take that long.
    WindowsLiveHomePage *signedInLegacy()
    {
        signIn();
        WindowsLiveHomePage *page = nullptr;
        const bool ready = spinUntil([&] {
            page = dynamic_cast<WindowsLiveHomePage *>(root->home().currentPage());
            if (!page || !page->isVisible())
                return false;
            for (const WinThreadView &view : page->home().views())
                if (view.title == QStringLiteral("小一"))
                    return true;
            return false;
        }, kWinLiveReloadPeriod * 3);
        EXPECT_TRUE(ready) << "the legacy home never listed the peer";
        if (ready)
            expectSignedInServices(QStringLiteral("roads-legacy-home.png"));
        return ready ? page : nullptr;
    }

    // The page on top of the window's stack, once it is a route of that type and name.
    template<typename Page>
    Page *topPage(const QString &route)
    {
        Page *found = nullptr;
        spinUntil([&] {
            found = nullptr;
            const PageRoute *top = root->pages().top();
            if (!top || top->name() != route || !top->page())
                return false;
            // The desktop frames its pages: the page is inside the route's frame.
            found = dynamic_cast<Page *>(top->page());
            for (QWidget *inside : top->page()->findChildren<QWidget *>()) {
                if (!found)
                    found = dynamic_cast<Page *>(inside);
            }
            return found != nullptr;
        });
        EXPECT_NE(found, nullptr) << "no " << route.toStdString() << " page came up";
        return found;
    }

    // The chat of this conversation pushed on top of the window's stack.
    ChatPage *pushedChat(const QString &peerKey)
    {
        ChatPage *found = nullptr;
        spinUntil([&] {
            found = nullptr;
            const PageRoute *top = root->pages().top();
            if (top && top->name() == QStringLiteral("chat"))
                found = dynamic_cast<ChatPage *>(top->page());
            return found && winPeerKey(found->state().params().conversation) == peerKey;
        });
        return found;
    }

    // "发送消息" on the person's profile that came up over the window: their chat pushed over it.
    ChatPage *sendFromProfile()
    {
        auto *profile = topPage<FriendProfilePage>(QStringLiteral("friendProfile"));
        if (!profile || !spinUntil([profile] { return profile->state().loaded(); }))
            return nullptr;
        clickWhenShown(profile, QStringLiteral("friendProfile-send"));
        return pushedChat(kRoadPeerKey);
    }

    // Clicks the control with this key once it shows inside `page`.
    void clickWhenShown(QWidget *page, const QString &key)
    {
        QWidget *control = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            control = page ? page->findChild<QWidget *>(key) : nullptr;
            return control && control->isVisible();
        })) << key.toStdString();
        QTest::mouseClick(control, Qt::LeftButton);
    }

    std::shared_ptr<ImServiceSide> imService = std::make_shared<ImServiceSide>(QStringLiteral("test-key"), time, permissiveServiceRules());
    NimDatabaseKey databaseKey{storage};
    std::unique_ptr<OvixApp> root;
};

// ---- the roads ----

ChatPage *roadDesktopRow(EngineChatRoadsTest &t)
{
    DskLiveHomePage *live = t.signedInDesktop();
    if (!live)
        return nullptr;
    live->home().open(kRoadPeerKey);
    spinUntil([live] { return live->chat().page() && live->home().openedRow() && live->home().openedRow()->id == kRoadPeerChat; });
    return live->chat().page();
}

// The desktop's click handler of a notice it raised for a new message: the chat opens in the stage.
ChatPage *roadDesktopMessageNotification(EngineChatRoadsTest &t)
{
    DskLiveHomePage *live = t.signedInDesktop();
    const std::optional<DskPorts> ports = dskLivePortHold().current();
    auto *notifications =
        ports ? dynamic_cast<DskDesktopNotificationService *>(ports->notifications.get()) : nullptr;
    if (!live || !notifications || !notifications->clicks()) {
        ADD_FAILURE() << "the engine gave its notices no click";
        return nullptr;
    }
    notifications->clicks()->remember(51, messageNotifyTap({kRoadPeer, MessageNotifyKind::p2p}));
    notifications->clicks()->onActionInvoked(51, DskNoticeClicks::kDefaultAction);
    spinUntil([live] { return live->home().selectedKey() == kRoadPeerKey && live->chat().page(); });
    return live->chat().page();
}

// "发送消息" on the profile the desktop opens for a person: the chat opens in the stage.
ChatPage *roadDesktopProfile(EngineChatRoadsTest &t)
{
    DskLiveHomePage *live = t.signedInDesktop();
    if (!live)
        return nullptr;
    FriendInfo person;
    person.accid = kRoadPeer;
    live->profileOpener()(live, FriendOpening(person));
    auto *profile = t.topPage<FriendProfilePage>(QStringLiteral("friendProfile"));
    if (!profile || !spinUntil([profile] { return profile->state().loaded(); }))
        return nullptr;
    t.clickWhenShown(profile, QStringLiteral("friendProfile-send"));
    spinUntil([live] { return live->home().selectedKey() == kRoadPeerKey && live->chat().page(); });
    return live->chat().page();
}

// A tap on the list's row; the state's open is what the tap calls.
ChatPage *roadPhoneListRow(EngineChatRoadsTest &t)
{
    HomeShell *shell = t.signedInPhone();
    if (!shell)
        return nullptr;
    shell->inbox()->state().open(*t.phoneRow(kRoadPeer));
    return t.pushedChat(kRoadPeerKey);
}

// A message found by the hidden search, opened as its row on the search face opens it.
ChatPage *roadPhoneSearchHit(EngineChatRoadsTest &t)
{
    HomeShell *shell = t.signedInPhone();
    if (!shell)
        return nullptr;
    shell->enterSearch();
    MessageSearchHit hit;
    hit.text = QStringLiteral("在吗");
    hit.conversationTitle = QStringLiteral("小一");
    hit.conversationType = 1;
    hit.messageId = QStringLiteral("m1");
    hit.conversation = t.phoneRow(kRoadPeer);
    hit.peerAccid = kRoadPeer;
    shell->openSearchMessage(hit);
    return t.pushedChat(kRoadPeerKey);
}

// "单聊" in the list's plus menu: the friend picked and confirmed in the picker.
ChatPage *roadPhonePlusMenu(EngineChatRoadsTest &t)
{
    HomeShell *shell = t.signedInPhone();
    if (!shell)
        return nullptr;
    t.clickWhenShown(shell, QStringLiteral("inboxAction-plus"));
    HomePlusFloatLayer *layer = nullptr;
    if (!spinUntil([&] {
            layer = dynamic_cast<HomePlusFloatLayer *>(t.root->findChild<QWidget *>(QStringLiteral("homePlusFloatMenu")));
            return layer != nullptr;
        })) {
        ADD_FAILURE() << "the plus menu did not open";
        return nullptr;
    }
    t.clickWhenShown(layer, QStringLiteral("plusMenu-chat"));
    auto *picker = t.topPage<ForwardTargetPickerPage>(QStringLiteral("forwardTargetPicker"));
    if (!picker || !spinUntil([picker] { return !picker->state()->loading(); }))
        return nullptr;
    const QString row = QStringLiteral("forwardPick-contact-") + kRoadPeer;
    if (picker->model()->rowOf(row) < 0) {
        ADD_FAILURE() << "the picker did not list the friend";
        return nullptr;
    }
    picker->clickRow(row);
    QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    return t.pushedChat(kRoadPeerKey);
}

// "发送消息" on the profile a row's avatar opens (the state's openProfile is what that tap calls).
ChatPage *roadPhoneProfile(EngineChatRoadsTest &t)
{
    HomeShell *shell = t.signedInPhone();
    if (!shell)
        return nullptr;
    shell->inbox()->state().openProfile(*t.phoneRow(kRoadPeer));
    return t.sendFromProfile();
}

// "发送消息" on the profile of a friend picked on the contacts face (the directory's openFriend is
// what a friend's row calls).
ChatPage *roadPhoneContactsProfile(EngineChatRoadsTest &t)
{
    HomeShell *shell = t.signedInPhone();
    if (!shell)
        return nullptr;
    shell->tapTab(1); // 通讯录
    FriendInfo person;
    person.accid = kRoadPeer;
    person.nickname = QStringLiteral("小一");
    shell->contacts()->openFriend(person);
    return t.sendFromProfile();
}

// "发送消息" on a team's profile, reached from a shared card of that team in a chat: the card's
// tap runs the state's openCard.
ChatPage *roadTeamProfileFrom(EngineChatRoadsTest &t, ChatPage *chat)
{
    if (!chat)
        return nullptr;
    ChatCard card;
    card.type = QStringLiteral("team");
    card.teamId = kRoadTeam;
    card.name = QStringLiteral("九号群");
    chat->state().openCard(card);
    auto *profile = t.topPage<TeamProfilePage>(QStringLiteral("teamProfile"));
    if (!profile || !spinUntil([profile] { return profile->state().team().has_value(); }))
        return nullptr;
    t.clickWhenShown(profile, QStringLiteral("teamEnterChat"));
    return t.pushedChat(kRoadTeamKey);
}

ChatPage *roadPhoneTeamProfile(EngineChatRoadsTest &t) { return roadTeamProfileFrom(t, roadPhoneListRow(t)); }

// A team's row in "群聊" from the social face; the state's open is what the row's tap calls.
ChatPage *roadPhoneTeamDirectory(EngineChatRoadsTest &t)
{
    HomeShell *shell = t.signedInPhone();
    if (!shell)
        return nullptr;
    shell->tapTab(2); // 社交
    t.clickWhenShown(shell->social(), QStringLiteral("socialEntry-teams"));
    auto *directory = t.topPage<TeamDirectoryPage>(QStringLiteral("teamDirectory"));
    if (!directory)
        return nullptr;
    TeamDirectoryEntry team;
    team.teamId = kRoadTeam;
    team.name = QStringLiteral("九号群");
    team.memberCount = 2;
    team.conversationId = kRoadTeamChat;
    directory->state()->open(team);
    return t.pushedChat(kRoadTeamKey);
}

ChatPage *roadLegacyRow(EngineChatRoadsTest &t)
{
    WindowsLiveHomePage *page = t.signedInLegacy();
    if (!page)
        return nullptr;
    page->home().open(kRoadPeerKey);
    ChatPage *chat = nullptr;
    spinUntil([&] {
        chat = dynamic_cast<ChatPage *>(page->chatStage());
        return chat && winPeerKey(chat->state().params().conversation) == kRoadPeerKey;
    });
    return chat;
}

ChatPage *roadLegacyTeamProfile(EngineChatRoadsTest &t) { return roadTeamProfileFrom(t, roadLegacyRow(t)); }

// "发送消息" on the profile of a friend picked in the contacts pane.
ChatPage *roadLegacyContactsProfile(EngineChatRoadsTest &t)
{
    WindowsLiveHomePage *page = t.signedInLegacy();
    if (!page)
        return nullptr;
    page->shell().choosePane(WinNav::contacts);
    auto *contacts = dynamic_cast<ContactsPage *>(page->findChild<QWidget *>(QStringLiteral("win-live-contacts")));
    if (!contacts) {
        ADD_FAILURE() << "the legacy window has no contacts pane";
        return nullptr;
    }
    FriendInfo person;
    person.accid = kRoadPeer;
    person.nickname = QStringLiteral("小一");
    contacts->openFriend(person);
    return t.sendFromProfile();
}

const ChatRoad kRoads[] = {
    {"DesktopRow", ChatFace::Desktop, false, kRoadPeerKey, roadDesktopRow},
    {"DesktopMessageNotification", ChatFace::Desktop, false, kRoadPeerKey, roadDesktopMessageNotification},
    {"DesktopProfileSendMessage", ChatFace::Desktop, false, kRoadPeerKey, roadDesktopProfile},
    {"PhoneListRow", ChatFace::Phone, true, kRoadPeerKey, roadPhoneListRow},
    {"PhoneHiddenSearchHit", ChatFace::Phone, true, kRoadPeerKey, roadPhoneSearchHit},
    {"PhonePlusMenuOneToOne", ChatFace::Phone, true, kRoadPeerKey, roadPhonePlusMenu},
    {"PhoneProfileSendMessage", ChatFace::Phone, true, kRoadPeerKey, roadPhoneProfile},
    {"PhoneContactsProfileSendMessage", ChatFace::Phone, true, kRoadPeerKey, roadPhoneContactsProfile},
    {"PhoneTeamProfileSendMessage", ChatFace::Phone, true, kRoadTeamKey, roadPhoneTeamProfile},
    {"PhoneTeamDirectory", ChatFace::Phone, true, kRoadTeamKey, roadPhoneTeamDirectory},
    {"LegacyRow", ChatFace::Legacy, false, kRoadPeerKey, roadLegacyRow},
    {"LegacyTeamProfileSendMessage", ChatFace::Legacy, true, kRoadTeamKey, roadLegacyTeamProfile},
    {"LegacyContactsProfileSendMessage", ChatFace::Legacy, true, kRoadPeerKey, roadLegacyContactsProfile},
};

TEST_P(EngineChatRoadsTest, TheChatHoldsWhatItsFaceOwes)
{
    const ChatRoad &road = GetParam();
    ChatPage *page = road.reach(*this);
    ASSERT_NE(page, nullptr) << "the road opened no chat";
    EXPECT_EQ(winPeerKey(page->state().params().conversation), road.peerKey);

    const ChatFaceLinks &links = page->faceLinks();
    EXPECT_TRUE(bool(links.openPerson)) << "the title, a member's avatar and a contact card open nobody";
    EXPECT_TRUE(bool(links.openTeam)) << "the title and a team card open no team profile";
    EXPECT_TRUE(bool(links.showJoinSheet)) << "a card of a team the user is not in opens no join sheet";
    // Every face lists its conversations with their unread counts: reads reach that list.
    EXPECT_TRUE(bool(links.onActivity)) << "reads never reach the face's list";
    // The run's own link, followed as it changes, not a copy taken when the page was built.
    EXPECT_EQ(page->state().params().link.data(), static_cast<LiveLink *>(&root->home().controller()));
    EXPECT_EQ(page->foreground(), &AppVisibility::instance()) << "reads would be marked behind the window";
    EXPECT_TRUE(page->showsPictures()) << "faces would be letters";

    if (!road.pushed) {
        for (const PageRoute *route : root->pages().routes())
            EXPECT_NE(route->page(), page) << "a stage's chat is no page of the window's own";
        return;
    }
    ASSERT_TRUE(bool(links.back)) << "Esc and the back button lead nowhere";
    PageStack *stack = PageStack::of(page);
    ASSERT_EQ(stack, &root->pages()) << "pushed over another stack than the window's";
    const int depth = stack->depth();
    links.back(page);
    EXPECT_TRUE(spinUntil([&] { return stack->depth() == depth - 1; })) << "back left the chat open";
}

INSTANTIATE_TEST_SUITE_P(EveryRoad, EngineChatRoadsTest, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<ChatRoad> &info) { return std::string(info.param.name); });

} // namespace
} // namespace orvane::test

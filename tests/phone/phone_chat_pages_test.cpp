// The chats the phone home opens, as its shell builds them: the same page with the phone's
// links, following the run's link rather than a flag copied when the chat was opened.
#include "inbox_state_fixture.h"

#include "chat/screens/chat_page.h"
#include "chat/screens/chat_page_state.h"
#include "chat/settings/chat_settings_page.h"
#include "chat/settings/chat_settings_state.h"
#include "friends/friend_profile_state.h"
#include "contacts/friend_consent_watch.h"
#include "contacts/friend_notice.h"
#include "core/api/live_link.h"
#include "friends/friend_faces.h"
#include "im/read/nim_read_port.h"
#include "im/stores/team_exit_store.h"
#include "people/friend_profile_page.h"
#include "chat_open/pushed_chat_links.h"
#include "phone/inbox/inbox_chat_kit.h"
#include "phone/inbox/inbox_model.h"
#include "phone/inbox/inbox_page.h"
#include "phone/plus/home_plus_menu.h"
#include "phone/search/search_hidden_page.h"
#include "phone/shell/home_shell.h"
#include "teams/profile/team_profile_page.h"
#include "ui/kit/ovix_toast.h"
#include "ui/nav/page_stack.h"
#include "ui/window/app_visibility.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>

namespace orvane::test {
namespace {

// Pictures that never arrive: the chats show letters, but they were handed a source.
class NoFaces final : public FriendFaces
{
public:
    std::optional<QPixmap> picture(const QString &) override { return std::nullopt; }
};

// The IM side of the chat settings: every mute and stick-top is taken.
class TakingPort final : public NimReadPort
{
public:
    QCoro::Task<QList<ConversationSummary>> listConversations(bool, QString) override { co_return {}; }
    QCoro::Task<MessagesPage> listMessages(std::optional<Instant>, ConversationSummary, int, bool, ChatHistory) override
    {
        co_return MessagesPage{};
    }
    QCoro::Task<int> unreadTotal(bool) override { co_return 0; }
    QCoro::Task<void> markConversationRead(QString, bool) override { co_return; }
    QCoro::Task<void> setConversationMuted(bool, int, QString, bool) override { co_return; }
    QCoro::Task<void> stickTopConversation(QString, bool, bool) override { co_return; }
    QCoro::Task<void> deleteConversation(QString, bool) override { co_return; }
    QCoro::Task<NimCloudConversationLook> lookupCloudConversation(QString) override
    {
        co_return NimCloudConversationLook{};
    }
};

// Texts go through the product server, as a run without the IM service sends them.
class HarnessSend
{
public:
    HarnessSend() : before_(qgetenv("ORVANE_TEST_HARNESS")) { qputenv("ORVANE_TEST_HARNESS", "true"); }
    ~HarnessSend()
    {
        if (before_.isEmpty())
            qunsetenv("ORVANE_TEST_HARNESS");
        else
            qputenv("ORVANE_TEST_HARNESS", before_);
    }

private:
    QByteArray before_;
};

const QString kSendRoute = QStringLiteral("POST /api/v1/conversations/1/messages");

class PhoneChatPagesTest : public InboxStateTest
{
protected:
    PhoneChatPagesTest()
    {
        // The list reads the product server; the chats' settings reach a read port that takes all.
        ChatReadProviderOptions options;
        options.clock = &time;
        options.timers = &time;
        options.diagnose = [](const QString &) {};
        reads = std::make_unique<ChatReadProvider>(core, std::make_shared<TakingPort>(), &sources, options);
        args.reads = reads.get();
        // Team rows show without waiting for the IM side's table of joined teams.
        args.teamGateWait = std::chrono::milliseconds(0);
        server.on(kListRoute, listOf({rowJson(1, "ov2", 2), rowJson(2, "产品群", 0, 1, "t1")}));
        // Each conversation holds one message from the other side: opening it has something to read.
        server.on(QStringLiteral("GET /api/v1/conversations/1/messages"),
                  FakeReply::ok(R"({"items":[{"id":5,"client_msg_id":"m5","sender_accid":"ov2","body":"在吗",)"
                                R"("sent_at":"2026-03-07T10:00:00Z","status":"sent"}],"has_more":false})"));
        server.on(QStringLiteral("GET /api/v1/conversations/2/messages"),
                  FakeReply::ok(R"({"items":[{"id":6,"client_msg_id":"m6","sender_accid":"ov3","body":"大家好",)"
                                R"("sent_at":"2026-03-07T10:01:00Z","status":"sent"}],"has_more":false})"));
        server.on(QStringLiteral("POST /api/v1/conversations"),
                  FakeReply::ok(R"({"id":1,"conv_type":"p2p","peer":{"accid":"ov2","nickname":"ov2"}})"));
        server.on(QStringLiteral("POST /api/v1/conversations/1/read"), FakeReply::ok("{}"));
        server.on(QStringLiteral("POST /api/v1/conversations/2/read"), FakeReply::ok("{}"));
        // Member cards are on: a member's avatar opens them.
        server.on(QStringLiteral("GET /api/v1/teams/t1"),
                  FakeReply::ok(R"({"team_id":"t1","name":"产品群","owner_accid":"ov9","member_count":3,"conversation_id":2,)"
                                R"("server_extension":"{\"card_disabled\":0}",)"
                                R"("members":[{"accid":"ov1","role":"member"},{"accid":"ov3","role":"member"}]})"));
        link.setCoreClient(core);
    }
    ~PhoneChatPagesTest() override
    {
        delete stack;
        QCoreApplication::processEvents();
    }

    // The shell in a window of its own, over the list's rows, with this test's link.
    void showShell()
    {
        HomeShellArgs shellArgs;
        shellArgs.inbox = args;
        shellArgs.inbox.link = &link;
        shellArgs.inbox.faces = &faces;
        shellArgs.inbox.foreground = &AppVisibility::instance();
        shellArgs.services.monotonic = &time;
        shellArgs.services.timers = &time;
        shellArgs.services.exitLog = &exitLog;
        shellArgs.services.names = &names;
        shellArgs.services.purges = &purges;
        shellArgs.services.alerts = &alerts;
        shellArgs.teamExitStore = createTeamExitStore(storage);
        shellArgs.showFriendNotice = [this](FriendNotice notice) { friendNotices.append(notice.title + QLatin1Char('|') + notice.body); };
        stack = new PageStack;
        // As the program's window in the phone face: Esc that no page takes goes back.
        stack->setBackOnEscape(true);
        stack->resize(420, 800);
        shell = new HomeShell(std::move(shellArgs), ovixSnowTheme());
        stack->setRoot(shell);
        stack->show();
        ASSERT_TRUE(waitFor([this] { return shell->inbox()->model().rowCount() == 2; }));
    }

    ConversationSummary rowOf(qint64 id) const
    {
        for (const ConversationRow &row : shell->inbox()->model().rows())
            if (row->id == id)
                return *row;
        return {};
    }
    int unreadOf(qint64 id) const { return rowOf(id).unread; }

    // Opens the list row's chat the way a tap does, and waits for its first load.
    ChatPage *openRow(qint64 id)
    {
        shell->inbox()->state().open(rowOf(id));
        if (!waitFor([this] { return topChat() && !topChat()->state().loading(); }))
            return nullptr;
        return topChat();
    }

    ChatPage *topChat() const
    {
        PageRoute *top = stack ? stack->top() : nullptr;
        return top ? dynamic_cast<ChatPage *>(top->page()) : nullptr;
    }
    template<typename Page>
    Page *topPage() const
    {
        PageRoute *top = stack ? stack->top() : nullptr;
        return top ? dynamic_cast<Page *>(top->page()) : nullptr;
    }
    QStringList toasts() const
    {
        QStringList texts;
        for (QWidget *child : stack->window()->findChildren<QWidget *>())
            if (const auto *toast = dynamic_cast<const OvixToast *>(child))
                texts.append(toast->text());
        return texts;
    }
    static void press(QWidget *target, Qt::Key key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }

    HeldLiveLink link;
    NoFaces faces;
    QStringList friendNotices; // what the window's notices were asked to raise
    PageStack *stack = nullptr;
    HomeShell *shell = nullptr;
};

// Every road of the phone home opens the same page: the phone's links, the run's link itself,
// the window's foreground and pictures.
TEST_F(PhoneChatPagesTest, EveryRoadOpensTheChatWithThePhonesLinks)
{
    showShell();
    struct Road
    {
        const char *name;
        std::function<void()> open;
    };
    const Road roads[] = {
        {"list row", [this] { shell->inbox()->state().open(rowOf(1)); }},
        {"hidden search hit",
         [this] {
             MessageSearchHit hit;
             hit.conversation = rowOf(1);
             hit.peerAccid = QStringLiteral("ov2");
             shell->openSearchMessage(hit);
         }},
        // 单聊 in the plus menu opens the picked friend's conversation through the menu's screens.
        {"plus menu",
         [this] {
             const HomePlusMenuArgs plus = homePlusMenuArgsFrom(shell->inbox()->state().args(), ovixSnowTheme());
             openChatFrom(plus.screens, shell, ChatOpening{rowOf(1), {}, {}});
         }},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        road.open();
        ASSERT_TRUE(waitFor([this] { return topChat() != nullptr; }));
        ChatPage *page = topChat();
        EXPECT_EQ(page->state().params().link, &link) << "the run's link, not a copy";
        const ChatFaceLinks &links = page->faceLinks();
        EXPECT_TRUE(links.openPerson && links.openTeam && links.showJoinSheet && links.back);
        EXPECT_EQ(page->foreground(), &AppVisibility::instance());
        EXPECT_TRUE(page->showsPictures());
        stack->pop();
        ASSERT_TRUE(waitFor([this] { return stack->depth() == 1; }));
    }
}

// A chat opened while the run is offline says "当前无网络"; once the link is back the same page
// sends on Return, without being opened again.
TEST_F(PhoneChatPagesTest, AChatOpenedOfflineSendsOnReturnOnceTheLinkIsBack)
{
    HarnessSend harness;
    server.on(kSendRoute, FakeReply::ok(R"({"id":90,"client_msg_id":"c1","sender_accid":"ov1","body":"hello",)"
                                        R"("sent_at":"2026-03-07T10:05:00Z","status":"sent"})"));
    link.setOffline(true);
    showShell();
    ChatPage *page = openRow(1);
    ASSERT_NE(page, nullptr);
    auto *field = page->findChild<QPlainTextEdit *>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("当前无网络"));

    link.setOffline(false);
    EXPECT_NE(field->placeholderText(), QStringLiteral("当前无网络"));
    field->setPlainText(QStringLiteral("hello"));
    press(field, Qt::Key_Return);
    ASSERT_TRUE(waitFor([this] { return server.count(kSendRoute) == 1; }));
    EXPECT_EQ(topChat(), page) << "the same page sent";
}

// A chat from a search hit reports its read to the list at once, and Esc leads back to the
// search with its query and results.
TEST_F(PhoneChatPagesTest, ASearchHitsChatReadsAtOnceAndEscReturnsToTheSearch)
{
    showShell();
    ASSERT_EQ(unreadOf(1), 2);
    ASSERT_TRUE(waitFor([this] { return shell->unmutedUnread() == 2; }));
    shell->enterSearch();
    ASSERT_TRUE(waitFor([this] { return shell->face() == ShellFace::hiddenSearch && !shell->busy(); }));
    shell->search()->field()->setText(QStringLiteral("hi"));

    MessageSearchHit hit;
    hit.conversation = rowOf(1);
    hit.peerAccid = QStringLiteral("ov2");
    shell->openSearchMessage(hit);
    ASSERT_TRUE(waitFor([this] { return topChat() && !topChat()->state().loading(); }));
    EXPECT_TRUE(waitFor([this] { return unreadOf(1) == 0; })) << "the read reaches the list before the chat is left";
    EXPECT_EQ(shell->unmutedUnread(), 0) << "and the tab badge";

    ChatPage *page = topChat();
    page->setFocus();
    press(QApplication::focusWidget() ? QApplication::focusWidget() : page, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([this] { return stack->depth() == 1; }));
    EXPECT_EQ(shell->face(), ShellFace::hiddenSearch);
    EXPECT_EQ(shell->search()->field()->text(), QStringLiteral("hi"));
}

// Esc on a chat that is selecting ends the selection first; the next Esc leaves.
TEST_F(PhoneChatPagesTest, EscEndsASelectionBeforeLeaving)
{
    showShell();
    ChatPage *page = openRow(1);
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(page->state().messages().isEmpty());
    page->state().enterSelect(*page->state().messages().first());
    ASSERT_TRUE(page->state().selecting());
    press(page, Qt::Key_Escape);
    EXPECT_FALSE(page->state().selecting());
    EXPECT_EQ(stack->depth(), 2);
    EXPECT_EQ(topChat(), page);
    press(page, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([this] { return stack->depth() == 1; }));
}

// The one-to-one chat's title opens the peer's profile with this chat's settings; muting there
// reaches the list row at once.
TEST_F(PhoneChatPagesTest, ThePeersTitleOpensTheirProfileWhoseMuteReachesTheList)
{
    server.on(QStringLiteral("GET /api/v1/users/ov2/card"),
              FakeReply::ok(R"({"accid":"ov2","nickname":"ov2","friend":true})"));
    showShell();
    ChatPage *page = openRow(1);
    ASSERT_NE(page, nullptr);
    auto *title = page->findChild<QAbstractButton *>(QStringLiteral("chatTitlePeer"));
    ASSERT_NE(title, nullptr);
    title->click();
    ASSERT_TRUE(waitFor([this] { return topPage<FriendProfilePage>() != nullptr; }));
    FriendProfilePage *profile = topPage<FriendProfilePage>();
    ASSERT_TRUE(waitFor([profile] { return profile->chatSettings() != nullptr; }))
        << "the profile carries this chat's settings";
    runTask(profile->chatSettings()->state().setMute(true));
    EXPECT_TRUE(waitFor([this] { return rowOf(1).muted; })) << "the list row follows at once";
    // Its 发送消息 goes back to the chat under it rather than stacking a second one.
    auto *send = profile->findChild<QWidget *>(QStringLiteral("friendProfile-send"));
    ASSERT_NE(send, nullptr);
    ASSERT_TRUE(waitFor([send] { return send->isVisible(); }));
    QTest::mouseClick(send, Qt::LeftButton, Qt::NoModifier, send->rect().center());
    EXPECT_TRUE(waitFor([this, page] { return topChat() == page && stack->depth() == 2; }));
}

// The team chat's title opens the team's profile; leaving the team there closes the chat with
// "已退出群聊". A member's avatar opens that member's profile.
TEST_F(PhoneChatPagesTest, TheTeamsTitleOpensItsProfileAndLeavingThereClosesTheChat)
{
    showShell();
    ChatPage *page = openRow(2);
    ASSERT_NE(page, nullptr);

    // A member's avatar: their profile, opened from this team.
    SharedChatRow member;
    for (const SharedChatRow &row : page->state().rowItems())
        if (row->message && row->message->senderAccid == QLatin1String("ov3"))
            member = row;
    ASSERT_TRUE(member);
    page->state().activateRow(member, ChatRowControl::avatar);
    ASSERT_TRUE(waitFor([this] { return topPage<FriendProfilePage>() != nullptr; }));
    EXPECT_EQ(topPage<FriendProfilePage>()->state().accid(), QStringLiteral("ov3"));
    stack->pop();
    ASSERT_TRUE(waitFor([this, page] { return topChat() == page; }));

    auto *title = page->findChild<QAbstractButton *>(QStringLiteral("chatTitleTeam"));
    ASSERT_NE(title, nullptr);
    title->click();
    ASSERT_TRUE(waitFor([this] { return topPage<TeamProfilePage>() != nullptr; }));
    // The profile closes the way leaving the team closes it.
    stack->pop(QVariant(true));
    EXPECT_TRUE(waitFor([this] { return stack->depth() == 1; })) << "the chat of a team left goes too";
    EXPECT_TRUE(toasts().contains(QStringLiteral("已退出群聊")));
}

// The team's profile answering after its chat has gone changes nothing (sanitizer build).
TEST_F(PhoneChatPagesTest, AProfileAnsweringAfterItsChatWentTouchesNothing)
{
    showShell();
    ChatPage *page = openRow(2);
    ASSERT_NE(page, nullptr);
    page->findChild<QAbstractButton *>(QStringLiteral("chatTitleTeam"))->click();
    ASSERT_TRUE(waitFor([this] { return topPage<TeamProfilePage>() != nullptr; }));
    // The chat goes from under its profile (a sign-out, a team event), then the profile leaves.
    QPointer<ChatPage> chat(page);
    stack->remove(PageRoute::of(page));
    ASSERT_TRUE(waitFor([&chat] { return chat.isNull(); }));
    stack->pop(QVariant(true));
    EXPECT_TRUE(waitFor([this] { return stack->depth() == 1; }));
    EXPECT_FALSE(toasts().contains(QStringLiteral("已退出群聊")));
}

// A card in a phone chat opens what it carries over the window; a card that leads nowhere says so.
TEST_F(PhoneChatPagesTest, CardsOpenTheirPersonTheirTeamOrItsJoinSheet)
{
    server.on(QStringLiteral("GET /api/v1/teams/t1/lookup"),
              FakeReply::ok(R"({"team_id":"t1","name":"产品群","member_count":3,"already_member":true})"));
    server.on(QStringLiteral("GET /api/v1/teams/t7/lookup"),
              FakeReply::ok(R"({"team_id":"t7","name":"外面的群","member_count":9,"join_mode":0})"));
    server.on(QStringLiteral("GET /api/v1/teams/t404/lookup"), FakeReply::json(404, R"({"code":404,"msg":"群不存在"})"));
    showShell();
    ChatPage *page = openRow(1);
    ASSERT_NE(page, nullptr);
    const auto card = [](const char *type, const char *id) {
        ChatCard made;
        made.type = QString::fromLatin1(type);
        if (made.isTeam())
            made.teamId = QString::fromLatin1(id);
        else
            made.accid = QString::fromLatin1(id);
        made.name = QStringLiteral("名片");
        return made;
    };
    struct Case
    {
        const char *name;
        ChatCard card;
        QString opens;   // the route name pushed over the chat; empty when none
        QString toast;   // what the chat says instead
    };
    const Case cases[] = {
        {"contact card", card("contact", "ov5"), QStringLiteral("friendProfile"), {}},
        {"a joined team's card", card("team", "t1"), QStringLiteral("teamProfile"), {}},
        {"a stranger team's card", card("team", "t7"), QStringLiteral("teamCardJoin"), {}},
        {"a gone team's card", card("team", "t404"), {}, QStringLiteral("这个群已解散或不存在")},
        {"a card with a blank account", card("contact", "  "), {}, QStringLiteral("找不到这个联系人")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        runTask(page->state().openCard(c.card));
        if (!c.opens.isEmpty()) {
            ASSERT_TRUE(waitFor([this, &c] {
                const QWidget *shown = stack->window()->findChild<QWidget *>(c.opens);
                return (stack->top() && stack->top()->name() == c.opens) || (shown && shown->isVisible());
            }));
            stack->pop();
            ASSERT_TRUE(waitFor([this, page] { return topChat() == page; }));
        } else {
            EXPECT_TRUE(waitFor([this, &c] { return toasts().contains(c.toast); }));
            EXPECT_EQ(topChat(), page) << "nothing opened";
        }
    }
}

// A sign-out while a team card is still being looked up opens nothing (sanitizer build).
TEST_F(PhoneChatPagesTest, ASignOutDuringACardsLookupOpensNothing)
{
    server.on(QStringLiteral("GET /api/v1/teams/t7/lookup"), FakeReply::never());
    showShell();
    ChatPage *page = openRow(1);
    ASSERT_NE(page, nullptr);
    ChatCard card;
    card.type = QStringLiteral("team");
    card.teamId = QStringLiteral("t7");
    page->state().openCard(card);
    ASSERT_TRUE(waitFor([this] { return server.count(QStringLiteral("GET /api/v1/teams/t7/lookup")) == 1; }));
    delete stack;
    stack = nullptr;
    server.answerHeld(FakeReply::ok(R"({"team_id":"t7","name":"外面的群","member_count":9})"));
    spinUntil([] { return false; }, std::chrono::milliseconds(50));
    const QWidgetList widgets = QApplication::allWidgets();
    EXPECT_FALSE(std::any_of(widgets.cbegin(), widgets.cend(), [](const QWidget *widget) {
        return widget->objectName() == QLatin1String("teamCardJoin") || dynamic_cast<const TeamProfilePage *>(widget);
    })) << "the answer opened nothing";
}

// Pages that find people and teams (the friend requests under moments, add-friend) open what
// they find over the window: a person's profile, a joined team's profile.
TEST_F(PhoneChatPagesTest, ScreensThatFindPeopleOpenTheirProfilesOverTheWindow)
{
    server.on(QStringLiteral("GET /api/v1/users/ov5/card"), FakeReply::ok(R"({"accid":"ov5","nickname":"五号","friend":false})"));
    showShell();
    const ChatPageKit kit = inboxChatKit(shell->inbox()->state().args(), ovixSnowTheme());
    const FriendScreens screens = chatScreensFinding(kit, pushedChatLinks(kit), shell);
    ASSERT_TRUE(screens.openPerson && screens.openJoinedTeam && screens.openChat);
    FriendInfo person;
    person.accid = QStringLiteral("ov5");
    screens.openPerson(FriendOpening(person));
    ASSERT_TRUE(waitFor([this] { return topPage<FriendProfilePage>() != nullptr; }));
    EXPECT_EQ(topPage<FriendProfilePage>()->state().accid(), QStringLiteral("ov5"));
    stack->pop();
    ASSERT_TRUE(waitFor([this] { return stack->depth() == 1; }));
    screens.openJoinedTeam(QStringLiteral("t1"), QStringLiteral("产品群"));
    EXPECT_TRUE(waitFor([this] { return topPage<TeamProfilePage>() != nullptr; }));
}

// An acceptance found after the person's page was left raises a notice of the window while
// the phone home lives; once it is gone nothing is raised through it.
TEST_F(PhoneChatPagesTest, AnAcceptanceFoundAwayRaisesTheWindowsNotice)
{
    showShell();
    FriendConsentWatch::instance().notifyFriendAcceptedAway(QStringLiteral("ov-away-7"), QStringLiteral("七号"));
    ASSERT_EQ(friendNotices.size(), 1);
    EXPECT_TRUE(friendNotices.first().contains(QStringLiteral("七号"))) << friendNotices.first().toStdString();
    delete stack;
    stack = nullptr;
    QCoreApplication::processEvents();
    FriendConsentWatch::instance().notifyFriendAcceptedAway(QStringLiteral("ov-away-8"), QStringLiteral("八号"));
    EXPECT_EQ(friendNotices.size(), 1);
}

} // namespace
} // namespace orvane::test

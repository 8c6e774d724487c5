/*
 * Drives the friend profile page through its visible widgets against a loopback server and checks
 * what it shows, what it sends and what it does with late answers. A test sets the server's
 * replies, opens the page on the window's stack, waits for the page's state or for a widget,
 * clicks, and then looks at the recorded requests, the toasts, the stack's depth or the list of
 * opened chats. Replies must be set before the page or click that asks for them. Replies made with
 * never() are held until answerHeld(), which lets a test act while a request is still out.
 */
#include "chat_open/pushed_chat_links.h"
#include "core/api/live_link.h"
#include "../friends/friends_fixture.h"

#include "chat/settings/chat_settings_page.h"
#include "platform/memory_secure_storage.h"
#include "friends/friend_profile_state.h"
#include "im/hidden/hidden_controller.h"
#include "im/hidden/hidden_records.h"
#include "im/hidden/hidden_store.h"
#include "manual_time.h"
#include "people/friend_profile_page.h"
#include "shot.h"
#include "ui/kit/dsk_switch.h"
#include "ui/kit/ovix_button.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvane::test {
namespace {

// Routes are written as method, space and path. The same text sets a reply, counts requests and
// finds a recorded body, so it has to match exactly. The signed-in user is ov1 and the person
// looked at is ov9.
const QString kCard = QStringLiteral("GET /api/v1/users/ov9/card");
const QString kOwnCard = QStringLiteral("GET /api/v1/users/ov1/card");
const QString kOutgoing = QStringLiteral("GET /api/v1/friends/requests");
const QString kCreate = QStringLiteral("POST /api/v1/friends/requests");
const QString kTags9 = QStringLiteral("GET /api/v1/friends/ov9/tags");
const QString kRemark = QStringLiteral("PUT /api/v1/friends/ov9/remark");
const QString kBlock = QStringLiteral("POST /api/v1/blocks");
const QString kDelete = QStringLiteral("DELETE /api/v1/friends/ov9");
const QString kConversations = QStringLiteral("GET /api/v1/conversations");
const QString kOpen = QStringLiteral("POST /api/v1/conversations");

// The friend flag is what separates a friend's card from a stranger's; the other values stay the
// same. The nickname differs from the one open() passes in, and the remark comes only from here.
// The accid is put into the JSON unescaped, so it must be a plain id.
FakeReply profileCard(bool isFriend, const QString &accid = QStringLiteral("ov9"))
{
    return FakeReply::ok(R"({"accid":")" + accid.toUtf8() + R"(","nickname":"九号","sign":"你好","gender":1,)"
                         + R"("email":"nine@example.com","remark":"老九","friend":)" + (isFriend ? "true" : "false") + "}");
}

// The peer's accid is what ties this conversation to the person; the id 41 is checked again where
// the chat is found or opened.
const QByteArray kConversationWithNine =
    R"({"items":[{"id":41,"peer":{"conv_type":"p2p","accid":"ov9","nickname":"九号"},"muted":false}]})";

// The profile page over the loopback server, pushed on a window's page stack.
class FriendProfilePageTest : public FriendsFixture
{
protected:
    // Answers for the lists around the card. The conversation list is empty here, so a test that
    // wants a chat with this person sets its own reply before opening the page.
    FriendProfilePageTest()
    {
        server.on(kOutgoing, FakeReply::ok(R"({"items":[]})"));
        server.on(kTags9, FakeReply::ok(R"([{"id":3,"name":"同事","member_count":1},{"id":4,"name":"球友","member_count":1}])"));
        server.on(kConversations, FakeReply::ok(R"({"items":[]})"));
    }

    // Runs before the members are destroyed, so the registered pointer does not outlive the
    // controller. In a test that published none, the pointer passed is null.
    ~FriendProfilePageTest() override { unregisterHiddenConversationController(controller.get()); }

    // Opens the page with what the caller already knows about the person, which is all it has
    // until the card answers. Chats the page opens are collected in opened instead of being shown.
    // The page belongs to the stack, so the returned pointer is of no use once it is popped.
    FriendProfilePage *open(bool initiallyFriend, bool shareCard = false, const QString &accid = QStringLiteral("ov9"))
    {
        FriendInfo person;
        person.accid = accid;
        person.nickname = QStringLiteral("小九");
        person.starred = true;
        FriendProfileInputs inputs;
        inputs.screens = screens();
        inputs.opening = FriendOpening(person);
        inputs.opening.initiallyFriend = initiallyFriend;
        inputs.opening.shareCard = shareCard;
        inputs.openChat = [this](const ConversationSummary &conversation) { opened.append(conversation); };
        return push(new FriendProfilePage(std::move(inputs)));
    }

    // The body of the first request sent to the route ("METHOD /path").
    QJsonObject firstBody(const QString &route) const
    {
        for (const RecordedRequest &request : server.requests())
            if (QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path == route)
                return QJsonDocument::fromJson(request.body).object();
        // An empty object also says no to contains(), so a caller wanting to show that a key is
        // absent first waits until the request has been counted.
        return {};
    }

    // False both for a widget that does not exist and for one that is hidden, itself or through a
    // parent; the tests treat the two alike.
    bool shows(const QString &key) const
    {
        const QWidget *widget = find(key);
        return widget && widget->isVisible();
    }

    // The marker text keeps a missing label apart from one that is there but empty.
    QString text(const QString &key) const
    {
        const auto *label = find<QLabel>(key);
        return label ? label->text() : QStringLiteral("<none>");
    }

    // Taps a row or button inside a sheet or dialog once it shows.
    void tapWhenShown(const QString &key)
    {
        // On a time-out the ASSERT leaves this helper before the click, which would otherwise get
        // a null widget. The calling test goes on.
        ASSERT_TRUE(spinUntil([&] { return shows(key); })) << key.toStdString();
        friendsClick(find(key));
    }

    // A hidden-conversation controller for the signed-in account, published as the active one.
    void publishHiddenController()
    {
        // The reply is set before attach(), and attach() runs to its end before the controller is
        // registered, so a page opened afterwards finds it ready. Call this before open().
        server.on(QStringLiteral("GET /api/v1/me/hidden-conversations"), FakeReply::ok(R"({"mode":"device","keys":[]})"));
        controller = std::make_unique<HiddenConversationController>(
            createHiddenConversationStore(std::make_shared<MemorySecureStorage>()),
            std::make_shared<HiddenRecordsClient>(server.baseUrl(), HiddenRecordsClient::kTimeLimit, time), time);
        runTask(controller->attach(QStringLiteral("ov1"), QStringLiteral("tok")));
        registerHiddenConversationController(controller.get());
    }

    // Declared before the controller, which is given this clock and so must be destroyed first.
    ManualTime time;
    std::unique_ptr<HiddenConversationController> controller;
    QList<ConversationSummary> opened;
};

// The card outweighs what the opener claimed: the stranger row opens as a friend, but its card
// says otherwise, so the relation block is gone and the add button shows. A friend's shared card
// keeps the send button but leaves the relation block out.
TEST_F(FriendProfilePageTest, TheBlocksFollowWhoThePersonIs)
{
    struct Case
    {
        const char *name;
        bool initiallyFriend;
        bool shareCard;
        QString accid;
        std::optional<FakeReply> card; // none: the card is never answered
        const char *title;
        // Which parts must be visible, in this order: the relation block with its star and menu,
        // the send button, the add button, the note for the user's own card, and the note for a
        // person who was not found.
        bool relation, send, add, self, missing;
    };
    const Case cases[] = {
        {"a friend", true, false, "ov9", profileCard(true), "朋友信息", true, true, false, false, false},
        {"a friend's shared card", false, true, "ov9", profileCard(true), "名片预览", false, true, false, false, false},
        {"a stranger", true, false, "ov9", profileCard(false), "名片预览", false, false, true, false, false},
        {"the user", false, false, "ov1", profileCard(false, "ov1"), "朋友信息", false, false, false, true, false},
        {"unknown", false, false, "ov9", FakeReply::json(404, R"({"code":404,"msg":"用户不存在"})"), "名片预览",
         false, false, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.on(QStringLiteral("GET /api/v1/users/") + c.accid + QStringLiteral("/card"), *c.card);
        // The server keeps the requests of earlier rows, so only the difference tells what this
        // page asked.
        const int outgoingBefore = requests(kOutgoing);
        FriendProfilePage *page = open(c.initiallyFriend, c.shareCard, c.accid);
        // loaded() speaks for the state; the pump after it lets the widgets follow before their
        // visibility is read.
        ASSERT_TRUE(spinUntil([page] { return page->state().loaded(); }));
        friendsPump();
        EXPECT_EQ(text(QStringLiteral("friendProfile-title")).toStdString(), c.title);
        EXPECT_EQ(shows(QStringLiteral("friendProfile-block-relation")), c.relation);
        EXPECT_EQ(shows(QStringLiteral("friendProfile-star")), c.relation);
        EXPECT_EQ(shows(QStringLiteral("friendProfile-more")), c.relation);
        EXPECT_EQ(shows(QStringLiteral("friendProfile-send")), c.send);
        EXPECT_EQ(shows(QStringLiteral("friendProfile-add")), c.add);
        EXPECT_EQ(shows(QStringLiteral("friendProfile-self")), c.self);
        EXPECT_EQ(shows(QStringLiteral("friendProfile-missing")), c.missing);
        EXPECT_EQ(shows(QStringLiteral("friendProfile-account")), !c.missing);
        if (c.self)
            EXPECT_EQ(requests(kOutgoing), outgoingBefore) << "no outgoing-request check for the user";
        if (c.relation) {
            EXPECT_EQ(text(QStringLiteral("friendProfile-remark-value")).toStdString(), "老九");
            // Tags have a route of their own and may answer after the card, so the chip is waited
            // for. The number in its key is the tag's id.
            ASSERT_TRUE(spinUntil([this] { return shows(QStringLiteral("friendProfile-tagChip-4")); }));
            EXPECT_EQ(text(QStringLiteral("friendProfile-gender")).toStdString(), "♂");
            ShotFont font;
            EXPECT_TRUE(shotShowsContent(window, QStringLiteral("profile_friend.png")));
        }
        // Takes the page away so that the next row's lookups by key cannot find this row's
        // widgets.
        stack->pop();
        friendsPump();
    }
}

TEST_F(FriendProfilePageTest, AKnownFriendShowsAtOnceAndAStrangerCardReplacesTheRelationWithTheAddButton)
{
    // Keeps the card request open, so the first checks see the page with only what the opener told
    // it.
    server.on(kCard, FakeReply::never());
    open(true);
    EXPECT_TRUE(shows(QStringLiteral("friendProfile-block-relation"))) << "before the card answers";
    EXPECT_FALSE(shows(QStringLiteral("friendProfile-loading")));
    server.answerHeld(profileCard(false));
    ASSERT_TRUE(spinUntil([this] { return shows(QStringLiteral("friendProfile-add")); }));
    EXPECT_FALSE(shows(QStringLiteral("friendProfile-block-relation")));
    EXPECT_FALSE(shows(QStringLiteral("friendProfile-star")));
}

// The dialog's text is left untouched. The body must then carry no message key at all, rather than
// an empty string, and the disabled waiting button must take the add button's place.
TEST_F(FriendProfilePageTest, AnEmptyRequestMessageIsLeftOutAndTheButtonWaitsForConsent)
{
    server.on(kCard, profileCard(false));
    server.on(kCreate, FakeReply::ok(R"({"id":7,"from_accid":"ov1","to_accid":"ov9","status":"pending"})"));
    FriendProfilePage *page = open(false);
    ASSERT_TRUE(spinUntil([page] { return page->state().loaded(); }));
    friendsClick(find(QStringLiteral("friendProfile-add")));
    tapWhenShown(QStringLiteral("friendProfile-add-send"));
    ASSERT_TRUE(spinUntil([this] { return requests(kCreate) == 1; }));
    friendsPump();
    const QJsonObject body = firstBody(kCreate);
    EXPECT_FALSE(body.contains(QStringLiteral("message")));
    EXPECT_EQ(body.value(QStringLiteral("to_accid")).toString(), QStringLiteral("ov9"));
    EXPECT_TRUE(shows(QStringLiteral("friendProfile-waiting")));
    EXPECT_FALSE(find(QStringLiteral("friendProfile-waiting"))->isEnabled());
    EXPECT_FALSE(shows(QStringLiteral("friendProfile-add")));
    EXPECT_TRUE(toasts().contains(QStringLiteral("申请已发送")));
}

// Three spaces count as no remark: the field starts with the card's remark, the spaces replace it,
// the body carries null, and the row then reads as not set.
TEST_F(FriendProfilePageTest, ABlankRemarkIsSavedAsNullAndReadsUnset)
{
    server.on(kCard, profileCard(true));
    server.on(kRemark, FakeReply::ok(R"({"accid":"ov9","starred":false,"remark":null})"));
    FriendProfilePage *page = open(true);
    ASSERT_TRUE(spinUntil([page] { return page->state().loaded(); }));
    friendsClick(find(QStringLiteral("friendProfile-remark")));
    ASSERT_TRUE(spinUntil([this] { return shows(QStringLiteral("friendProfile-remark-input")); }));
    auto *field = find<QLineEdit>(QStringLiteral("friendProfile-remark-input"));
    EXPECT_EQ(field->text(), QStringLiteral("老九"));
    // Selecting the old text first makes the typing replace it; otherwise the spaces would be
    // added to the old remark and the result would not be blank.
    field->selectAll();
    friendsType(field, QStringLiteral("   "));
    friendsClick(find(QStringLiteral("friendProfile-remark-save")));
    ASSERT_TRUE(spinUntil([this] { return requests(kRemark) == 1; }));
    friendsPump();
    const QJsonObject body = firstBody(kRemark);
    // The key has to be present with a null value. An absent key gives undefined in Qt, which
    // isNull() does not accept.
    EXPECT_TRUE(body.contains(QStringLiteral("remark")) && body.value(QStringLiteral("remark")).isNull());
    EXPECT_EQ(text(QStringLiteral("friendProfile-remark-value")).toStdString(), "未设置");
}

// The conversation list is the empty one from the fixture, so the ticked box has nothing to clear.
// The block must go out all the same.
TEST_F(FriendProfilePageTest, BlockingWithTheBoxTickedAndNoConversationSaysSoAndStillBlocks)
{
    server.on(kCard, profileCard(true));
    server.on(kBlock, FakeReply::ok(R"({"accid":"ov9"})"));
    FriendProfilePage *page = open(true);
    // The card and the tags come from separate requests; waiting for both lets the page settle
    // before its menu is opened.
    ASSERT_TRUE(spinUntil([page] { return page->state().loaded() && !page->state().tags().isEmpty(); }));
    friendsClick(find(QStringLiteral("friendProfile-more")));
    tapWhenShown(QStringLiteral("friendProfile-block"));
    ASSERT_TRUE(spinUntil([this] { return shows(QStringLiteral("actionClearChat")); }));
    // Set directly rather than clicked, so the box ends up ticked whatever state it opened in.
    find<QCheckBox>(QStringLiteral("actionClearChat"))->setChecked(true);
    friendsClick(find(QStringLiteral("friendProfile-block-confirm")));
    ASSERT_TRUE(spinUntil([this] { return requests(kBlock) == 1; }));
    friendsPump();
    EXPECT_EQ(firstBody(kBlock).value("accid").toString(),
              QStringLiteral("ov9"));
    // The toast may come after the request has been counted, so it gets a wait of its own.
    EXPECT_TRUE(spinUntil([this] { return toasts().contains(FriendProfileState::kBlocked); }));
    // The window's first page and the profile make 2; after a delete the depth is 1.
    EXPECT_EQ(stack->depth(), 2) << "the page stays open";
}

// Deleting takes three steps: the menu, its delete row and the confirm button. The page may leave
// the stack only after that, and exactly one request is sent.
TEST_F(FriendProfilePageTest, DeletingAFriendClosesThePage)
{
    server.on(kCard, profileCard(true));
    server.on(kDelete, FakeReply::ok());
    FriendProfilePage *page = open(true);
    ASSERT_TRUE(spinUntil([page] { return page->state().loaded(); }));
    friendsClick(find(QStringLiteral("friendProfile-more")));
    tapWhenShown(QStringLiteral("friendProfile-delete"));
    tapWhenShown(QStringLiteral("friendProfile-delete-confirm"));
    ASSERT_TRUE(spinUntil([this] { return stack->depth() == 1; }));
    EXPECT_EQ(requests(kDelete), 1);
}

TEST_F(FriendProfilePageTest, TheChatBlockHoldsTheFoundConversationsSettingsAndTheHideSwitch)
{
    // Has to come before the page is opened, so that the page can find the registered controller.
    publishHiddenController();
    server.on(kCard, profileCard(true));
    server.on(kConversations, FakeReply::ok(kConversationWithNine));
    FriendProfilePage *page = open(true);
    // The conversation is looked up separately from the card, so the test waits for it and not
    // just for loaded().
    ASSERT_TRUE(spinUntil([page] { return page->state().conversation().has_value(); }));
    friendsPump();
    EXPECT_EQ(page->state().conversation()->id, 41);
    EXPECT_TRUE(shows(QStringLiteral("friendProfile-block-chat")));
    EXPECT_TRUE(shows(QStringLiteral("friendChatSettings")));
    EXPECT_TRUE(shows(QStringLiteral("friendProfile-hide")));
    EXPECT_TRUE(shows(QStringLiteral("friendProfile-clear")));
    // The controller was attached with an empty list of hidden keys, so the switch starts off.
    EXPECT_FALSE(find<DskSwitch>(QStringLiteral("friendProfile-hide"))->value());
    // Without an IM read port there are no IM switches to embed.
    EXPECT_FALSE(page->chatSettings());
}

TEST_F(FriendProfilePageTest, SendMessageOpensTheServersConversationOnce)
{
    server.on(kCard, profileCard(true));
    // The first open stays unanswered while the second click lands, which is the moment a second
    // request could slip out.
    server.on(kOpen, FakeReply::never());
    FriendProfilePage *page = open(true);
    ASSERT_TRUE(spinUntil([page] { return page->state().loaded(); }));
    friendsClick(find(QStringLiteral("friendProfile-send")));
    friendsClick(find(QStringLiteral("friendProfile-send")));
    ASSERT_TRUE(spinUntil([this] { return requests(kOpen) == 1; }));
    server.answerHeld(FakeReply::ok(R"({"id":41,"peer":{"conv_type":"p2p","accid":"ov9"}})"));
    ASSERT_TRUE(spinUntil([this] { return opened.size() == 1; }));
    // Gives a late second request or a second opening the chance to appear before the count is
    // checked.
    friendsPump();
    EXPECT_EQ(requests(kOpen), 1) << "the second tap waited for the first";
    EXPECT_EQ(opened[0].id, 41);
}

// Goes through both waits of the page. In the first half the card answers after the page was
// popped, and it is enough that nothing breaks; in the second the chat's answer arrives late and
// must not reach openChat, so opened stays empty.
TEST_F(FriendProfilePageTest, APageGoneWhileItsCardOrChatOpensDropsTheAnswers)
{
    server.on(kCard, FakeReply::never());
    open(true);
    // The request must have reached the server before the page goes, or there would be no held
    // request to answer afterwards.
    ASSERT_TRUE(spinUntil([this] { return requests(kCard) == 1; }));
    stack->pop();
    friendsPump();
    server.answerHeld(profileCard(true));
    friendsPump();

    server.on(kCard, profileCard(true));
    server.on(kOpen, FakeReply::never());
    FriendProfilePage *page = open(true);
    ASSERT_TRUE(spinUntil([page] { return page->state().loaded(); }));
    friendsClick(find(QStringLiteral("friendProfile-send")));
    ASSERT_TRUE(spinUntil([this] { return requests(kOpen) == 1; }));
    stack->pop();
    friendsPump();
    server.answerHeld(FakeReply::ok(R"({"id":41,"peer":{"conv_type":"p2p","accid":"ov9"}})"));
    friendsPump();
    EXPECT_TRUE(opened.isEmpty());
}

// Without a host for the chat, "发送消息" pushes a chat page over the profile; the window going
// with both open ends the profile's wait without touching either.
TEST_F(FriendProfilePageTest, WithoutAHostTheChatIsPushedOverTheProfileAndTheWindowMayGoWithBoth)
{
    // The inputs are built by hand here because open() always sets openChat, and this case needs
    // it left empty.
    server.on(kCard, profileCard(true));
    server.on(kOpen, FakeReply::ok(R"({"id":41,"peer":{"conv_type":"p2p","accid":"ov9","nickname":"九号"}})"));
    server.on(QStringLiteral("GET /api/v1/conversations/41/messages"), FakeReply::ok(R"({"items":[],"has_more":false})"));
    FriendInfo person;
    person.accid = QStringLiteral("ov9");
    FriendProfileInputs inputs;
    // The screens of a face without a chat pane: its chats are pushed pages of their own.
    HeldLiveLink link(client);
    // The kit points at link, a local of this test, so the pages made from it have to be gone
    // before the test returns.
    ChatPageKit kit;
    kit.session = screens().session;
    kit.link = &link;
    inputs.screens = chatScreensOf(kit, pushedChatLinks(kit));
    inputs.opening = FriendOpening(person);
    inputs.opening.initiallyFriend = true;
    auto *page = push(new FriendProfilePage(std::move(inputs)));
    ASSERT_TRUE(spinUntil([page] { return page->state().loaded(); }));
    friendsClick(find(QStringLiteral("friendProfile-send")));
    // The window's first page, the profile and the chat pushed over it.
    ASSERT_TRUE(spinUntil([this] { return stack->depth() == 3; }));
    EXPECT_EQ(stack->top()->name(), QStringLiteral("chat"));
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("profile_standalone_chat.png")));
    }
    // Deleted inside the test, while link still exists and with the profile still waiting on its
    // chat.
    delete stack;
    // The fixture keeps this pointer, so it is cleared to stop later code from reaching the
    // deleted stack.
    stack = nullptr;
    // Lets whatever was still waiting run on now; a wait that touched a deleted page would do so
    // here.
    friendsPump();
}

} // namespace
} // namespace orvane::test

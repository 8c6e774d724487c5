// A tapped message notification opened as pages on the window's stack, as the layouts without
// a messages pane do it.
#include "../friends/friends_fixture.h"

#include "chat/screens/chat_page.h"
#include "chat_open/pushed_chat_links.h"
#include "core/api/live_link.h"
#include "chat/screens/chat_page_state.h"
#include "people/friend_profile_page.h"
#include "people/message_notify_chat.h"
#include "ui/nav/page_stack.h"

namespace orvane::test {
namespace {

// Runs the notification push with a scripted server. The task it starts finishes only after the
// opened page is closed, so tests that open one pop the stack before reading the outcome.
class MessageNotifyChatTest : public FriendsFixture
{
protected:
    MessageNotifyChatArgs args(const QString &id, bool offline = false)
    {
        MessageNotifyChatArgs made;
        made.context = stack;
        made.client = client;
        made.offline = offline;
        made.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
        made.target = MessageNotifyTarget{id, MessageNotifyKind::p2p};
        // The link gets the same client and offline flag as the arguments, so the chat page and
        // the push agree on whether there is a network.
        link.setCoreClient(client);
        link.setOffline(offline);
        ChatPageKit kit;
        kit.session = made.session;
        // The kit keeps just the address, so the link is a fixture member: a local one would be
        // gone before the opened page used it.
        kit.link = &link;
        made.screens = chatScreensOf(kit, pushedChatLinks(kit));
        return made;
    }

    HeldLiveLink link;

    QString topName() const { return stack->top() ? stack->top()->name() : QString(); }
};

TEST_F(MessageNotifyChatTest, OfflineTheChatOpensOnTheTapsOwnRowAndTheOutcomeWaitsForItToClose)
{
    // Leaves any message load hanging, so the chat is judged on what it knows without an answer.
    server.on(QStringLiteral("GET /api/v1/conversations/0/messages"), FakeReply::never());
    Started<MessageNotifyPush> pushed(pushMessageNotifyChat(args(QStringLiteral("ov9"), true)));
    // Depth 2 is the root page plus the chat.
    ASSERT_TRUE(spinUntil([this] { return stack->depth() == 2; }));
    auto *chat = dynamic_cast<ChatPage *>(stack->top()->page());
    ASSERT_NE(chat, nullptr);
    // No server id was resolved, so the row carries 0 and is known by the id built from both
    // accounts, ov1 and ov9.
    EXPECT_EQ(chat->state().params().conversation.id, 0);
    EXPECT_EQ(chat->state().params().conversation.nimConversationId, QStringLiteral("ov1|1|ov9"));
    EXPECT_EQ(requests(QStringLiteral("POST /api/v1/conversations")), 0) << "offline asks the server nothing";
    EXPECT_FALSE(pushed.done());
    stack->pop();
    ASSERT_TRUE(pushed.waitDone());
    EXPECT_EQ(*pushed.value(), MessageNotifyPush::opened);
}

TEST_F(MessageNotifyChatTest, SomeoneNotYetAFriendGetsTheirProfileAndALapsedSessionOpensNothing)
{
    // The refusal is what leads to the profile: the card below is then fetched for the same
    // account, and the result still counts as opened.
    server.on(QStringLiteral("POST /api/v1/conversations"),
              FakeReply::json(403, R"({"code":"NOT_FRIEND","msg":"请先添加对方为好友"})"));
    server.on(QStringLiteral("GET /api/v1/users/ov9/card"), FakeReply::ok(R"({"accid":"ov9","nickname":"九"})"));
    Started<MessageNotifyPush> pushed(pushMessageNotifyChat(args(QStringLiteral("ov9"))));
    ASSERT_TRUE(spinUntil([this] { return topName() == QStringLiteral("friendProfile"); }));
    auto *profile = dynamic_cast<FriendProfilePage *>(stack->top()->page());
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->state().accid(), QStringLiteral("ov9"));
    stack->pop();
    ASSERT_TRUE(pushed.waitDone());
    EXPECT_EQ(*pushed.value(), MessageNotifyPush::opened);

    // Takes the place of the 403 above. No page opens this time, so the task can be run to its end
    // without a pop.
    server.on(QStringLiteral("POST /api/v1/conversations"),
              FakeReply::json(401, R"({"code":"UNAUTHORIZED","msg":"登录已失效"})"));
    EXPECT_EQ(runTask(pushMessageNotifyChat(args(QStringLiteral("ov9")))), MessageNotifyPush::unauthorized);
    EXPECT_EQ(stack->depth(), 1);
}

TEST_F(MessageNotifyChatTest, AScreenGoneWhileTheConversationResolvesOpensNothing)
{
    server.on(QStringLiteral("POST /api/v1/conversations"), FakeReply::never());
    MessageNotifyChatArgs made = args(QStringLiteral("ov9"));
    // A separate child serves as the context, so it can be deleted while the stack lives on to be
    // checked.
    auto *screen = new QWidget(stack);
    made.context = screen;
    Started<MessageNotifyPush> pushed(pushMessageNotifyChat(std::move(made)));
    // The request must be on its way before the screen goes; deleting earlier would test a
    // different moment.
    ASSERT_TRUE(spinUntil([this] { return requests(QStringLiteral("POST /api/v1/conversations")) == 1; }));
    delete screen;
    // The answer is a good one, so the lost context is the one reason left for opening nothing.
    server.answerHeld(FakeReply::ok(R"({"id":41,"peer":{"conv_type":"p2p","accid":"ov9"}})"));
    ASSERT_TRUE(pushed.waitDone());
    EXPECT_EQ(*pushed.value(), MessageNotifyPush::skipped);
    EXPECT_EQ(stack->depth(), 1);
}

} // namespace
} // namespace orvane::test

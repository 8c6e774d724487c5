/*
 * Checks when an open chat page claims the chatting signal and when it gives it up. The page's
 * state works through a ChattingAccountSync, and the recording host behind that sync keeps the
 * calls in order, so a test compares the account and type last sent or asks whether the last call
 * clears. Three tests drive ChatPageState through its start, lifecycle and dispose calls; the
 * fourth puts a real ChatPage on a PageStack and covers, uncovers and hides it. Pages opened in
 * one test share the fixture's sync, which is how one can take the signal from another.
 */
#include "ui/nav/page_stack.h"
#include "chat/screens/chat_page.h"
#include "chat/screens/chatting_route_hold.h"
#include "chat_page_fixture.h"
#include "chatting_host_fake.h"
#include "run_task.h"

#include <QCoreApplication>

namespace orvane::test {
namespace {

// What the host should hear for personRow(), whose peer has the accid ov2.
const ChattingAccountCall kOv2Chatting{QStringLiteral("ov2"), QStringLiteral("p2p")};

// Chat pages over their own chatting sync, whose host records what it is told.
class ChatPageChatting : public ChatPageTest
{
protected:
    // Registered in the constructor, so the reply is in place before a test starts a page and its
    // first load.
    ChatPageChatting() { server.on(kChatPageRoute, FakeReply::ok(chatPage({chatItem(1, "c1", "你好", 1)}, false))); }

    ChatPageServices chattingServices()
    {
        ChatPageServices s = services();
        s.chatting = &sync;
        return s;
    }

    // Takes the place of open(), which builds its services from services() and would leave this
    // sync out.
    std::unique_ptr<ChatPageState> openHeld(const ConversationSummary &row)
    {
        auto state = std::make_unique<ChatPageState>(params(row), chattingServices());
        state->initState();
        return state;
    }

    // The first load and everything it starts have ended.
    void settle(const ChatPageState &state)
    {
        // The end of the first load is not enough here: the poll must also be running with no pull
        // under way, or later calls could meet a load still in progress.
        waitLoaded(state);
        ASSERT_TRUE(spinUntil([&state] { return state.polling() && !state.pulling(); }));
    }

    std::shared_ptr<RecordingChattingHost> host = std::make_shared<RecordingChattingHost>();
    // Must stay below host: members are initialised in order of declaration, and this initialiser
    // reads host.
    ChattingAccountSync sync{host};
};

TEST_F(ChatPageChatting, APageHoldsItsConversationFromStartToDispose)
{
    auto state = openHeld(personRow());
    EXPECT_TRUE(state->chattingHold().holding());
    EXPECT_EQ(host->calls, QList<ChattingAccountCall>{kOv2Chatting});
    settle(*state);

    state->dispose();
    EXPECT_EQ(sync.holder(), nullptr);
    // One call for the claim and one for the release; the loading and polling in between add none.
    ASSERT_EQ(host->calls.size(), 2);
    EXPECT_TRUE(host->calls.last().clears());
}

TEST_F(ChatPageChatting, TheBackgroundClearsTheSignalAndTheForegroundRestoresIt)
{
    auto state = openHeld(personRow());
    settle(*state);

    state->didChangeAppLifecycleState(AppLifecycleState::Hidden);
    ASSERT_EQ(host->calls.size(), 2);
    EXPECT_TRUE(host->calls.last().clears());
    EXPECT_TRUE(state->chattingHold().holding()) << "the page still holds; only the host is told nothing is open";

    state->didChangeAppLifecycleState(AppLifecycleState::Resumed);
    EXPECT_EQ(host->calls.last(), kOv2Chatting);
    // Waits out a pull that the return to the foreground may start, so the state is not destroyed
    // in the middle of one.
    settle(*state);
}

TEST_F(ChatPageChatting, APageThatLostTheSignalToAnotherClearsNothingWhenItGoes)
{
    // The second page reads conversation 8, which needs a route of its own; the fixture answers
    // only for conversation 7.
    server.on(QStringLiteral("GET /api/v1/conversations/8/messages"), FakeReply::ok(chatPage({}, false)));
    ConversationSummary other = personRow();
    other.id = 8;
    other.peer.accid = QStringLiteral("ov3");
    auto first = openHeld(personRow());
    auto second = openHeld(other);
    settle(*first);
    settle(*second);

    // The page opened last has the signal, so the first page's end must add no clearing call after
    // ov3's.
    first->dispose();
    EXPECT_TRUE(second->chattingHold().holding());
    EXPECT_EQ(host->calls.last(), (ChattingAccountCall{"ov3", "p2p"}));
}

TEST_F(ChatPageChatting, CoveredThePageReleasesAndCurrentAgainItHolds)
{
    PageStack stack;
    stack.resize(420, 560);
    stack.show();
    auto *page = new ChatPage(params(personRow()), ovixSnowTheme(), chattingServices());
    stack.setRoot(page, {QStringLiteral("chat")});
    ASSERT_TRUE(page->isVisible());
    EXPECT_TRUE(page->state().chattingHold().holding());
    EXPECT_EQ(host->calls, QList<ChattingAccountCall>{kOv2Chatting});
    settle(page->state());

    stack.open(new QWidget, {QStringLiteral("profile")});
    EXPECT_FALSE(page->state().chattingHold().holding());
    ASSERT_EQ(host->calls.size(), 2);
    EXPECT_TRUE(host->calls.last().clears());

    stack.pop();
    EXPECT_TRUE(page->state().chattingHold().holding());
    EXPECT_EQ(host->calls.last(), kOv2Chatting);

    // A popup leaves the page in view but covers it all the same.
    PageRoute *sheet = stack.open(new QWidget, {QStringLiteral("sheet"), RouteKind::Popup});
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(page->state().chattingHold().holding());
    stack.remove(sheet);
    EXPECT_TRUE(page->state().chattingHold().holding());

    // Out of view inside its route (the desktop stage swapping pages), it releases too.
    page->hide();
    EXPECT_FALSE(page->state().chattingHold().holding());
    page->show();
    EXPECT_TRUE(page->state().chattingHold().holding());
    // The seven calls are the claim at the start, then a clear and a claim for each of three
    // interruptions: the profile page, the popup and hide().
    EXPECT_EQ(host->calls.size(), 7);
    QCoreApplication::processEvents();
}

} // namespace
} // namespace orvane::test

/*
 * Follows a chat page from opening to its end, through good and failed first loads, moves to the
 * background and closings in mid-read. The first load decides what comes next: success starts the
 * poll, while a deleted team, an error or the fallback to the plain server list leaves it stopped.
 * The closing tests hold back a reply or a storage read, dispose of or destroy the state, then let
 * the answer arrive and check that nothing further happens. A shared counter that outlives the
 * page tells them when the late read has ended.
 */
#include "chat/chat_clear_store.h"
#include "chat/chat_run_services.h"
#include "chat/screens/chat_message_list_model.h"
#include "chat_page_fixture.h"
#include "core/transport/errors.h"
#include "media/files/chat_file_cache.h"
#include "read_gated_storage.h"
#include "run_task.h"

#include <QCoreApplication>

namespace orvane::test {
namespace {

QCoro::Task<MessagesPage> lifecycleMissingNimId()
{
    throw StateError(QStringLiteral("缺少云信会话 id"));
    // Never reached, but its presence makes this a coroutine, so the error is kept in the task and
    // surfaces where the page awaits it rather than at the call.
    co_return MessagesPage{};
}

// Counts when a read has ended, however it ended.
QCoro::Task<MessagesPage> lifecycleCountedRead(QCoro::Task<MessagesPage> read, std::shared_ptr<int> ended)
{
    // The counter is a by-value parameter and so lives in the coroutine's frame, where it stays
    // valid after the page is gone.
    try {
        MessagesPage page = co_await read;
        ++*ended;
        co_return page;
    } catch (...) {
        // Counted, then thrown on, so the page sees the same failure as without the counter.
        ++*ended;
        throw;
    }
}

// The first page answers 30 ms late (one message, "迟到"), read through the provider; the
// count tells when that read has ended, however it ended.
std::shared_ptr<int> lifecycleLateFirstPage(ChatPageReader &readPage, ChatReadProvider *provider, FakeServer &server)
{
    auto ended = std::make_shared<int>(0);
    // Must be set before the page is opened, because services() takes readPage as it stands at
    // that moment. The provider is a bare pointer here and has to outlive the read.
    readPage = [provider, ended](QString token, ConversationSummary row, MessagePageQuery query) {
        return lifecycleCountedRead(provider->listMessages(token, row, query), ended);
    };
    FakeReply slow = FakeReply::ok(chatPage({chatItem(1, "c1", "迟到", 1)}, false));
    // Leaves time to close the page after the request has reached the server and before the answer
    // is sent.
    slow.delay = std::chrono::milliseconds(30);
    server.on(kChatPageRoute, slow);
    return ended;
}

// A page handed no switches of its own takes its run's, which live in its engine's storage:
// the user's choice in that engine reaches the page, and lands in that storage only.
TEST_F(ChatPageTest, APageTakesTheReceiptSwitchOfItsRun)
{
    server.on(kChatPageRoute, FakeReply::ok(chatPage({}, false)));
    auto engineStorage = std::make_shared<MemorySecureStorage>();
    ChatPageServices made = services();
    // The fixture's own stores are taken out, as the page would otherwise have switches of its own
    // and not turn to its run's.
    made.readReceipts = nullptr;
    made.recallNotices = nullptr;
    made.run = createChatRunServices(media::ChatFileServices{});
    made.run->readReceipts = std::make_shared<ShowReadReceiptStore>(engineStorage);
    made.run->recallNotices = std::make_shared<ShowRecallNoticeStore>(engineStorage);
    runTask(made.run->readReceipts->setShow(false));

    ChatPageState state(params(personRow()), made);
    state.initState();
    waitLoaded(state);
    EXPECT_FALSE(state.showReceipts());
    // Changed while the page is open: the page must follow the store and not keep the value it
    // started with.
    runTask(made.run->readReceipts->setShow(true));
    EXPECT_TRUE(state.showReceipts());
    EXPECT_EQ(runTask(engineStorage->read(showReadReceiptKey())), QStringLiteral("1"));
    EXPECT_EQ(runTask(storage->read(showReadReceiptKey())), std::nullopt) << "another engine's storage";
    state.dispose();
}

TEST_F(ChatPageTest, ADeletedTeamOpensWithItsNoticeAndReadsNothing)
{
    ConversationSummary row = teamRow();
    row.peer.status = QStringLiteral("deleted");
    auto state = open(row);

    // Checked straight after initState() with no wait, so the notice must be there from the start
    // and not come from a load.
    EXPECT_FALSE(state->loading());
    EXPECT_EQ(state->error(), QStringLiteral("群已删除"));
    QCoreApplication::processEvents();
    // Moves the manual clock on, so that a poll wrongly started would have the chance to fire and
    // reach the server.
    time.advance(std::chrono::seconds(10));
    QCoreApplication::processEvents();
    EXPECT_FALSE(state->polling());
    EXPECT_TRUE(server.requests().isEmpty());

    state->retry();
    EXPECT_TRUE(server.requests().isEmpty()) << "a deleted team has nothing to retry";
}

TEST_F(ChatPageTest, AnOfflineFailedFirstLoadShowsAnEmptyListAndPollsOnlyBackInTheForeground)
{
    server.on(kChatPageRoute, FakeReply::json(500, R"({"code":500,"message":"坏了"})"));
    ChatPageParams p = params(personRow());
    // The server is still there and answers with 500; offline is only what the link says, and that
    // is what turns the failure into an empty list without an error.
    link.setOffline(true);
    auto state = open(p);
    waitLoaded(*state);

    EXPECT_EQ(state->error(), std::nullopt);
    EXPECT_TRUE(state->messages().isEmpty());
    EXPECT_FALSE(state->polling());
    // How many reads the failed load made does not matter here, only that six more seconds add
    // none.
    const int reads = server.count(kChatPageRoute);
    time.advance(std::chrono::seconds(6));
    QCoreApplication::processEvents();
    EXPECT_EQ(server.count(kChatPageRoute), reads);

    state->didChangeAppLifecycleState(AppLifecycleState::Resumed);
    EXPECT_TRUE(state->polling());
    ASSERT_TRUE(spinUntil([&] { return !state->pulling(); }));
}

TEST_F(ChatPageTest, AFailedFirstLoadOnlineShowsTheUserTextOfTheFailure)
{
    server.on(kChatPageRoute, FakeReply::json(403, R"({"code":403,"msg":"请先添加对方为好友"})"));
    auto state = open(personRow());
    waitLoaded(*state);
    // The msg text of the reply is shown as it came.
    EXPECT_EQ(state->error(), QStringLiteral("请先添加对方为好友"));
    EXPECT_FALSE(state->polling());
}

TEST_F(ChatPageTest, AMissingImIdFallsBackToTheServerListUnderTheSyncBanner)
{
    // Replaces the page's reader, so the failure comes before the provider is asked; the route
    // below then serves only the fallback.
    readPage = [](QString, ConversationSummary, MessagePageQuery) { return lifecycleMissingNimId(); };
    server.on(kChatPageRoute, FakeReply::ok(chatPage({chatItem(1, "c1", "早", 1), chatItem(2, "c2", "好", 2)}, true)));
    auto state = open(personRow());
    waitLoaded(*state);

    EXPECT_EQ(state->error(), std::nullopt);
    EXPECT_TRUE(state->nimDegraded());
    EXPECT_EQ(bodiesOf(*state), (QStringList{"早", "好"}));
    EXPECT_TRUE(state->hasMore());
    EXPECT_EQ(server.last().rawQuery, QString()) << "the server list is read without paging";
    EXPECT_EQ(state->model()->rowCount(), 2);

    EXPECT_FALSE(state->polling());
    time.advance(std::chrono::seconds(6));
    QCoreApplication::processEvents();
    // The one request is the fallback's own read, and six seconds on the clock bring no second.
    EXPECT_EQ(server.count(kChatPageRoute), 1);
}

TEST_F(ChatPageTest, AMissingImIdWhoseServerListFailsShowsTheSyncError)
{
    readPage = [](QString, ConversationSummary, MessagePageQuery) { return lifecycleMissingNimId(); };
    server.on(kChatPageRoute, FakeReply::json(500, R"({"code":500,"message":"坏了"})"));
    auto state = open(personRow());
    waitLoaded(*state);
    // The user sees the fixed sync text and not the server's 坏了, and the banner stays off because
    // there is no list to show under it.
    EXPECT_EQ(state->error(), QStringLiteral("云信同步暂不可用"));
    EXPECT_FALSE(state->nimDegraded());
}

TEST_F(ChatPageTest, DisposingWhileTheFirstPageLoadsDropsTheResult)
{
    const std::shared_ptr<int> ended = lifecycleLateFirstPage(readPage, reads.get(), server);

    auto state = open(personRow());
    // Waiting until the server has the request places dispose() between the request and its
    // answer.
    ASSERT_TRUE(spinUntil([&] { return server.count(kChatPageRoute) == 1; }));
    state->dispose();
    ASSERT_TRUE(spinUntil([&] { return *ended == 1; }));
    // Let the hops queued behind the answer run while the state still exists.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    // Still true on purpose: after dispose() the late result may not touch the state, not even to
    // mark the load as ended.
    EXPECT_TRUE(state->loading());
    EXPECT_TRUE(state->messages().isEmpty());
    EXPECT_EQ(state->model()->rowCount(), 0);
    EXPECT_FALSE(state->polling());
    EXPECT_EQ(server.count(QStringLiteral("GET /api/v1/me/profile")), 0) << "nothing after the page was read";
}

TEST_F(ChatPageTest, DestroyingWhileTheFirstPageLoadsLeavesNothingBehind)
{
    const std::shared_ptr<int> ended = lifecycleLateFirstPage(readPage, reads.get(), server);

    auto state = open(personRow());
    ASSERT_TRUE(spinUntil([&] { return server.count(kChatPageRoute) == 1; }));
    // Destroyed without dispose(), so the destructor alone has to cut the state off from the read
    // still under way.
    state.reset();
    ASSERT_TRUE(spinUntil([&] { return *ended == 1; }));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // With the state gone, the server is what remains to ask: a load that had gone on would have
    // requested the profile.
    EXPECT_EQ(server.count(QStringLiteral("GET /api/v1/me/profile")), 0);
}

// The page reads the conversation's clear mark as it opens; a storage that answers after the
// page has closed (a keychain, say) finds nothing of the page to touch, and the mark is kept.
TEST_F(ChatPageTest, DestroyingWhileTheClearMarkIsReadLeavesNothingBehind)
{
    server.on(kChatPageRoute, FakeReply::ok(chatPage({chatItem(1, "c1", "一", 1)}, false)));
    const QString key = chatClearKeyOf(personRow());
    runTask(clearStore.mark(QStringLiteral("ov1"), key, 5'000));
    // Seeded with the values that already hold the mark, so the write is done and only the store's
    // read has to wait for open().
    auto gated = std::make_shared<ReadGatedStorage>(storage->values());
    ChatClearStore slowMarks(gated);
    ChatPageServices slow = services();
    slow.clearStore = &slowMarks;

    auto state = std::make_unique<ChatPageState>(params(personRow()), slow);
    state->initState();
    // The page goes while its read of the mark is still held back; slowMarks, declared earlier,
    // outlives it.
    state.reset();
    gated->open();
    // A value here means that the store's read has ended with no page left to receive it.
    EXPECT_TRUE(spinUntil([&] { return slowMarks.clearedAt(QStringLiteral("ov1"), key).has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(slowMarks.clearedAt(QStringLiteral("ov1"), key), 5'000);
}

// A page read that answers after the page and its clear-mark store are gone still sees the
// marks it was opened with, and nothing else.
TEST_F(ChatPageTest, APageReadAnsweringAfterItsClearStoreIsGoneLeavesItAlone)
{
    const std::shared_ptr<int> ended = lifecycleLateFirstPage(readPage, reads.get(), server);
    auto marks = std::make_unique<ChatClearStore>(storage);
    ChatPageServices withMarks = services();
    withMarks.clearStore = marks.get();

    auto state = std::make_unique<ChatPageState>(params(personRow()), withMarks);
    state->initState();
    ASSERT_TRUE(spinUntil([&] { return server.count(kChatPageRoute) == 1; }));
    state.reset();
    // The services hold a bare pointer to the store, so the page is destroyed first. The page read
    // is still under way and must not reach for the store when it ends.
    marks.reset();
    ASSERT_TRUE(spinUntil([&] { return *ended == 1; }));
    // No expectation follows: the test passes by getting through the late answer with both objects
    // destroyed.
    QCoreApplication::processEvents();
}

TEST_F(ChatPageTest, ASuccessfulFirstLoadFillsTheListOnceAndStartsThePoll)
{
    // Sent with 2 before 1, so the order checked below is not that of the reply.
    server.on(kChatPageRoute, FakeReply::ok(chatPage({chatItem(2, "c2", "二", 2), chatItem(1, "c1", "一", 1)}, true)));
    auto state = open(personRow());
    waitLoaded(*state);
    EXPECT_EQ(state->error(), std::nullopt);
    EXPECT_FALSE(state->nimDegraded());
    EXPECT_EQ(bodiesOf(*state), (QStringList{"一", "二"})) << "oldest first";
    ASSERT_TRUE(state->me().has_value());
    EXPECT_EQ(state->me()->nickname, QStringLiteral("我"));
    EXPECT_TRUE(state->polling());

    state->didChangeAppLifecycleState(AppLifecycleState::Hidden);
    EXPECT_FALSE(state->polling());
    // Inactive after Hidden leaves the poll stopped; the Resumed that follows starts it again.
    state->didChangeAppLifecycleState(AppLifecycleState::Inactive);
    EXPECT_FALSE(state->polling());
    state->didChangeAppLifecycleState(AppLifecycleState::Resumed);
    EXPECT_TRUE(state->polling());
    // The pull begun on resuming ends here, before the state is destroyed.
    ASSERT_TRUE(spinUntil([&] { return !state->pulling(); }));
}

} // namespace
} // namespace orvane::test

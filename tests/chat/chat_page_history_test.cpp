/*
 * Checks how a chat page keeps its message list right as the server's history changes under it.
 * The fixture answers one route in three ways, by the query it gets, and notes the ids asked for
 * after, so a test stores messages, runs a poll pass and sees both the list and the reads that
 * built it. Covered are unchanged polls, gaps larger than a page, following the newest end, unsent
 * copies, the clear mark and paging back. Replies are made from the stored lists when a request
 * arrives, so what is stored between two passes shows up in the next.
 */
#include "chat/screens/chat_message_list_model.h"
#include "chat_page_fixture.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QSignalSpy>

namespace orvane::test {
namespace {

// The server's page of conversation 7 by what the request asks: the first page, the
// messages after an id, the newest 30 or the page before an id.
class ChatHistoryTest : public ChatPageTest
{
protected:
    ChatHistoryTest()
    {
        server.on(kChatPageRoute, [this](const RecordedRequest &request) {
            QList<QByteArray> items;
            bool more = false;
            if (request.query.hasQueryItem(QStringLiteral("before_id"))) {
                // The flag stays false on this path, so a single older page ends the paging.
                items = older;
            } else if (request.query.hasQueryItem(QStringLiteral("after_id"))) {
                const qint64 after = request.query.queryItemValue(QStringLiteral("after_id")).toLongLong();
                afterIds.append(after);
                // The test is strictly greater: with 1 to 40 stored, after_id=2 gives 3 to 40. No
                // limit is applied here, so a gap is filled by one read.
                for (const auto &[id, item] : std::as_const(stored))
                    if (id > after)
                        items.append(item);
            } else {
                for (const auto &[id, item] : std::as_const(stored))
                    items.append(item);
                more = hasMore;
                // The newest page of a size, as the server cuts it.
                if (const int limit = request.query.queryItemValue(QStringLiteral("limit")).toInt();
                    limit > 0 && items.size() > limit) {
                    // With 40 stored and a limit of 30, mid(10) keeps 11 to 40, and has_more turns
                    // true whatever hasMore says. A request without a limit reads as 0 and is not
                    // cut.
                    items = items.mid(items.size() - limit);
                    more = true;
                }
            }
            return FakeReply::ok(chatPage(items, more));
        });
    }

    void store(qint64 id, const QString &clientId, const QString &body, int second,
               const QString &status = QStringLiteral("sent"))
    {
        stored.append({id, chatItem(id, clientId, body, second, status)});
    }

    QList<std::pair<qint64, QByteArray>> stored;
    QList<QByteArray> older;
    QList<qint64> afterIds;
    bool hasMore = true;
};

TEST_F(ChatHistoryTest, APollThatFindsTheShownMessagesChangesNothing)
{
    store(1, "c1", "一", 1);
    store(2, "c2", "二", 2);
    auto state = open(personRow());
    waitLoaded(*state);
    const ChatHistory shown = state->messages();

    // The spies are attached after the first load, so they count only what the poll passes cause.
    QSignalSpy refreshed(state.get(), &ChatPageState::changed);
    QSignalSpy followed(state.get(), &ChatPageState::stickToLatest);
    QSignalSpy reset(state->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(state->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(state->model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(state->model(), &QAbstractItemModel::dataChanged);
    pollPass(*state);
    pollPass(*state);
    // Runs queued work too, so a signal sent late would still be counted below.
    QCoreApplication::processEvents();

    // The newest page reaches back to what is shown: nothing is read after it.
    EXPECT_TRUE(afterIds.isEmpty());
    EXPECT_EQ(refreshed.count() + followed.count() + reset.count() + inserted.count() + removed.count()
                  + changed.count(),
              0);
    EXPECT_EQ(state->messages(), shown) << "the very same objects";

    // A new message is one row inserted at the end, and the list follows it.
    store(3, "c3", "三", 3);
    pollPass(*state);
    ASSERT_EQ(inserted.count(), 1);
    // The second argument of rowsInserted is the first new row, counted from zero: 2 is the third
    // message.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 2);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(state->messages().mid(0, 2), shown);
    EXPECT_TRUE(spinUntil([&] { return followed.count() == 1; }));
}

// More came than the newest page holds: the gap is read from the newest shown message on.
TEST_F(ChatHistoryTest, MoreNewMessagesThanTheNewestPageAreReadAfterTheNewestShown)
{
    store(1, "c1", "一", 1);
    store(2, "c2", "二", 2);
    auto state = open(personRow());
    waitLoaded(*state);
    for (int id = 3; id <= 40; ++id)
        store(id, QStringLiteral("c%1").arg(id), QString::number(id), id);
    pollPass(*state);
    // The newest 30 are 11 to 40, which do not meet the shown 1 and 2. One more read after id 2
    // brings 3 to 40 and makes the list whole at 40.
    EXPECT_EQ(afterIds, (QList<qint64>{2}));
    ASSERT_EQ(state->messages().size(), 40);
    EXPECT_EQ(state->messages().last()->body, QStringLiteral("40"));

    pollPass(*state);
    EXPECT_EQ(afterIds, (QList<qint64>{2})) << "the newest page reaches back again";
}

TEST_F(ChatHistoryTest, AnEmptyConversationPollsAfterIdZero)
{
    auto state = open(personRow());
    waitLoaded(*state);
    pollPass(*state);
    // With nothing shown there is no newest id to start from, so the read starts at 0. The single
    // entry also shows that the first load does not ask by after_id.
    EXPECT_EQ(afterIds, (QList<qint64>{0}));
}

TEST_F(ChatHistoryTest, NewMessagesMoveTheListOnlyWithinThirtyTwoPixelsOfTheNewestEnd)
{
    store(1, "c1", "一", 1);
    auto state = open(personRow());
    waitLoaded(*state);
    QSignalSpy followed(state.get(), &ChatPageState::stickToLatest);

    state->setScrollOffset(33);
    store(2, "c2", "二", 2);
    pollPass(*state);
    // Gives a follow signal the chance to arrive before its absence is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(bodiesOf(*state), (QStringList{"一", "二"}));
    EXPECT_EQ(followed.count(), 0) << "reading older history";

    // 32 itself still counts as the newest end; with the 33 above, the limit is pinned from both
    // sides.
    state->setScrollOffset(32);
    store(3, "c3", "三", 3);
    pollPass(*state);
    EXPECT_TRUE(spinUntil([&] { return followed.count() == 1; }));
}

TEST_F(ChatHistoryTest, PendingAndFailedCopiesOutliveAReloadThatLacksThem)
{
    store(1, "c1", "一", 1);
    // These three share the id -1, so only their client ids tell them apart; the count of 4 after
    // loading shows that they are not merged.
    store(-1, "c8", "路上", 8, QStringLiteral("pending"));
    store(-1, "c9", "没发出", 9, QStringLiteral("failed"));
    store(-1, "c7", "旧的", 7, QStringLiteral("sent"));
    auto state = open(personRow());
    waitLoaded(*state);
    ASSERT_EQ(state->messages().size(), 4);

    stored.clear();
    store(1, "c1", "一", 1);
    store(2, "c2", "二", 2);
    // Starts the reload without a poll period having to pass.
    reads->noteSync();
    // The list has 4 messages before and after the reload, as c7 leaves and c2 arrives, so the
    // count alone would end the wait too early.
    ASSERT_TRUE(spinUntil([&] { return state->messages().size() == 4 && bodiesOf(*state).contains("二"); }));
    // c7 was marked as sent, so its absence from the reply removes it; the pending and failed
    // copies stay, after the newer c2 because their times are later.
    EXPECT_EQ(bodiesOf(*state), (QStringList{"一", "二", "路上", "没发出"}));
}

TEST_F(ChatHistoryTest, TheClearMarkDropsOlderItemsAndEndsPaging)
{
    // The mark sits at 08:00:05 of the fixture's minute.
    const Instant mark = 1'709'798'405'000'000;
    // Written before the page opens, so the first load already has the mark to filter by.
    runTask(clearStore.mark(QStringLiteral("ov1"), QStringLiteral("core:7"), mark));
    store(4, "c4", "清空前", 4);
    store(5, "c5", "同一刻", 5);
    store(6, "c6", "清空后", 6);
    auto state = open(personRow());
    waitLoaded(*state);
    // c5 has exactly the marked time and goes with c4: an item must be later than the mark to
    // stay.
    EXPECT_EQ(bodiesOf(*state), (QStringList{"清空后"}));
    EXPECT_FALSE(state->hasMore()) << "the server said more, but the mark cut into the page";
}

TEST_F(ChatHistoryTest, TwoQuickScrollsToTheTopLoadOneOlderPage)
{
    store(5, "c5", "五", 5);
    // Given newest first, so the order checked at the end is not simply that of the reply.
    older = {chatItem(4, "c4", "四", 4), chatItem(3, "c3", "三", 3)};
    auto state = open(personRow());
    waitLoaded(*state);
    ASSERT_TRUE(state->hasMore());

    state->onScrolledToOldest();
    // Comes while the first older page is still loading, and must not send a second request.
    state->onScrolledToOldest();
    EXPECT_TRUE(state->loadingOlder());
    ASSERT_TRUE(spinUntil([&] { return !state->loadingOlder(); }));
    int olderReads = 0;
    for (const RecordedRequest &request : server.requests())
        olderReads += request.query.hasQueryItem(QStringLiteral("before_id")) ? 1 : 0;
    EXPECT_EQ(olderReads, 1);
    // The oldest message shown is 5, and paging back starts from it.
    EXPECT_EQ(server.last().query.queryItemValue(QStringLiteral("before_id")), QStringLiteral("5"));
    EXPECT_EQ(bodiesOf(*state), (QStringList{"三", "四", "五"}));
    EXPECT_FALSE(state->hasMore());
}

} // namespace
} // namespace orvane::test

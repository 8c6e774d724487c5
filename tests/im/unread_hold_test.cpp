#include "im/read/unread_hold.h"
#include "im/stores/unread_hold_store.h"

#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

constexpr Instant kHoldMinute = 60'000'000;
constexpr Instant kHoldAt1000 = 1'700'042'400'000'000; // 10:00 UTC of that day
constexpr Instant kHoldAt1001 = kHoldAt1000 + kHoldMinute;
constexpr Instant kHoldAt1005 = kHoldAt1000 + 5 * kHoldMinute;

ConversationSummary holdRow(qint64 id, int unread, std::optional<Instant> lastAt)
{
    ConversationSummary row;
    row.id = id;
    row.peer.accid = QStringLiteral("OV2");
    row.nimConversationId = QStringLiteral("ov1|1|ov2");
    row.unread = unread;
    row.lastAt = lastAt;
    return row;
}

TEST(UnreadHoldText, EncodesSortedLinesAndDecodesThemBack)
{
    UnreadHoldMap holds;
    holds.insert(QStringLiteral("nim:ov1|1|ov2"), UnreadHold{kHoldAt1000 + 999}); // rounded down to the ms
    holds.insert(QStringLiteral("id:5"), UnreadHold{});
    holds.insert(QStringLiteral("nim:bad key"), UnreadHold{}); // never stored
    const QString text = encodeUnreadHolds(holds);
    EXPECT_EQ(text, QStringLiteral("id:5\t\nnim:ov1|1|ov2\t1700042400000"));

    const UnreadHoldMap back = decodeUnreadHolds(text);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back.value(QStringLiteral("id:5")), UnreadHold{});
    EXPECT_EQ(back.value(QStringLiteral("nim:ov1|1|ov2")).clearedAt, kHoldAt1000);
    EXPECT_EQ(encodeUnreadHolds({}), QString());
}

TEST(UnreadHoldText, DecodingSkipsMalformedLinesOneByOne)
{
    const QString text = QStringLiteral(
        "id:0\t1\n"
        "id:x\t1\n"
        "nim:\t1\n"
        "nim:a b\t1\n"
        "peer:p2p:\t1\n"
        "\tpeer:p2p:ov2\t1\n"
        "peer:p2p:ov3\n"
        "other:1\t1\n"
        "id:8\tsoon\n"
        "peer:team:t1\t\n"
        " id:-3 \t 42 \n"
        "id:9\t5\n"
        "id:9\t6");
    const UnreadHoldMap holds = decodeUnreadHolds(text);
    EXPECT_EQ(holds.keys(), (QStringList{"id:-3", "id:9", "peer:team:t1"}));
    EXPECT_EQ(holds.value(QStringLiteral("peer:team:t1")).clearedAt, std::nullopt);
    EXPECT_EQ(holds.value(QStringLiteral("id:-3")).clearedAt, 42'000);
    EXPECT_EQ(holds.value(QStringLiteral("id:9")).clearedAt, 6'000); // a later line wins
    EXPECT_TRUE(decodeUnreadHolds(QStringLiteral("  \n ")).isEmpty());
    EXPECT_TRUE(decodeUnreadHolds(std::nullopt).isEmpty());
}

TEST(UnreadHoldKeys, PeerKeysPerRowKind)
{
    ConversationSummary p2p = holdRow(3, 0, std::nullopt);
    EXPECT_EQ(unreadHoldPeerKey(p2p), QStringLiteral("p2p:ov2"));
    EXPECT_EQ(webUnreadPeerKey(p2p), QStringLiteral("p2p:OV2"));
    p2p.peer.accid = QStringLiteral("ov\t2");
    EXPECT_EQ(unreadHoldPeerKey(p2p), std::nullopt);

    ConversationSummary team = holdRow(4, 0, std::nullopt);
    team.peer.convType = QStringLiteral("team");
    team.peer.teamId = QStringLiteral(" T9 ");
    EXPECT_EQ(unreadHoldPeerKey(team), QStringLiteral("team:T9"));
    team.peer.teamId.reset();
    EXPECT_EQ(unreadHoldPeerKey(team), std::nullopt); // no fallback to the account
    EXPECT_EQ(webUnreadPeerKey(team), std::nullopt);
}

TEST(UnreadHoldMemory, ATimedClearGivesWayOnlyToALaterOne)
{
    UnreadHoldMap holds;
    rememberUnreadClear(holds, 7, kHoldAt1005, QStringLiteral(" ov1|1|ov2 "), QStringLiteral("p2p:ov2"));
    EXPECT_EQ(holds.keys(), (QStringList{"id:7", "nim:ov1|1|ov2", "peer:p2p:ov2"}));

    rememberUnreadClear(holds, 7, kHoldAt1000, std::nullopt, std::nullopt);
    EXPECT_EQ(holds.value(QStringLiteral("id:7")).clearedAt, kHoldAt1005);
    rememberUnreadClear(holds, 7, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(holds.value(QStringLiteral("id:7")).clearedAt, kHoldAt1005);

    holds.insert(QStringLiteral("id:8"), UnreadHold{});
    rememberUnreadClear(holds, 8, kHoldAt1000, QStringLiteral("has blank"), std::nullopt);
    EXPECT_EQ(holds.value(QStringLiteral("id:8")).clearedAt, kHoldAt1000);
    EXPECT_FALSE(holds.contains(QStringLiteral("nim:has blank")));

    rememberUnreadClear(holds, 0, kHoldAt1000, std::nullopt, std::nullopt);
    EXPECT_FALSE(holds.contains(QStringLiteral("id:0")));
}

TEST(UnreadHoldApply, NewerMessageEndsTheHoldOtherwiseTheRowShowsZero)
{
    const struct
    {
        const char *name;
        std::optional<Instant> clearedAt, lastAt;
        int unread;
        bool holdKept;
    } cases[] = {
        {"10:01 after a clear at 10:00", kHoldAt1000, kHoldAt1001, 4, false},
        {"exactly 10:00", kHoldAt1000, kHoldAt1000, 0, true},
        {"hold without a time", std::nullopt, kHoldAt1001, 0, true},
        {"row without a last time", kHoldAt1000, std::nullopt, 0, true},
    };
    for (const auto &c : cases) {
        UnreadHoldMap holds;
        const ConversationSummary row = holdRow(7, 4, c.lastAt);
        rememberUnreadClear(holds, 7, c.clearedAt, row.nimConversationId, unreadHoldPeerKey(row));
        EXPECT_EQ(applyUnreadHold(row, holds).unread, c.unread) << c.name;
        EXPECT_EQ(holds.size(), c.holdKept ? 3 : 0) << c.name;
    }
}

TEST(UnreadHoldApply, FindsTheHoldByIdThenImIdThenPeer)
{
    UnreadHoldMap holds;
    rememberUnreadClear(holds, 0, std::nullopt, std::nullopt, QStringLiteral("p2p:ov2"));
    EXPECT_EQ(applyUnreadHold(holdRow(-12, 3, kHoldAt1000), holds).unread, 0); // by peer
    UnreadHoldMap none;
    EXPECT_EQ(applyUnreadHold(holdRow(-13, 3, kHoldAt1000), none).unread, 3);

    UnreadHoldMap byId;
    rememberUnreadClear(byId, -12, kHoldAt1005, std::nullopt, std::nullopt);
    rememberUnreadClear(byId, 0, kHoldAt1000, QStringLiteral("ov1|1|ov2"), std::nullopt);
    EXPECT_EQ(applyUnreadHold(holdRow(-12, 3, kHoldAt1001), byId).unread, 0); // the id's 10:05 decides
}

TEST(UnreadHoldRows, ClearMatchesByIdOrImId)
{
    ConversationSummary other = holdRow(9, 2, std::nullopt);
    other.nimConversationId = QStringLiteral("ov1|1|ov9");
    const QList<ConversationSummary> rows{holdRow(7, 3, std::nullopt), other};
    EXPECT_EQ(clearUnreadWhere(rows, 7, std::nullopt).at(0).unread, 0);
    EXPECT_EQ(clearUnreadWhere(rows, 7, std::nullopt).at(1).unread, 2);
    EXPECT_EQ(clearUnreadWhere(rows, 0, QStringLiteral(" ov1|1|ov9 ")).at(1).unread, 0);
    EXPECT_EQ(clearUnreadWhere(rows, 0, QStringLiteral(" ")), rows);
}

TEST(UnreadHoldStore, KeepsHoldsPerAccountAndSwallowsStorageFailures)
{
    auto storage = std::make_shared<MemorySecureStorage>();
    auto store = createUnreadHoldStore(storage);
    UnreadHoldMap holds;
    holds.insert(QStringLiteral("id:5"), UnreadHold{kHoldAt1000});
    test::runTask(store->save(QStringLiteral("ov1"), holds));
    test::runTask(store->save(QString(), holds));
    EXPECT_TRUE(unreadHoldStorageKey(QString()).endsWith(QStringLiteral(".unread_hold.guest")));
    EXPECT_EQ(unreadHoldStorageKey(QStringLiteral("ov1")), unreadHoldKeyPrefix() + QStringLiteral(".ov1"));
    EXPECT_EQ(storage->values().value(unreadHoldStorageKey(QStringLiteral("ov1"))),
              QStringLiteral("id:5\t1700042400000"));
    EXPECT_EQ(test::runTask(store->load(QStringLiteral("ov1"))), holds);
    EXPECT_TRUE(test::runTask(store->load(QStringLiteral("ov2"))).isEmpty());

    storage->setFailReads(true);
    storage->setFailWrites(true);
    EXPECT_TRUE(test::runTask(store->load(QStringLiteral("ov1"))).isEmpty());
    EXPECT_NO_THROW(test::runTask(store->save(QStringLiteral("ov1"), {})));
}

} // namespace
} // namespace orvane

#include "im/table/local_conversation_table.h"

#include "contacts/person_name_book.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Minutes after 10:00 as an instant.
Instant tableAt(int minutes) { return 1'700'000'000'000'000 + qint64(minutes) * 60'000'000; }

ConversationSummary tableRow(qint64 id, const QString &accid, std::optional<int> at = 0,
                             const QString &msgId = QStringLiteral("m1"))
{
    ConversationSummary row;
    row.id = id;
    row.peer.accid = accid;
    row.peer.nickname = accid + QStringLiteral("-name");
    if (at)
        row.lastAt = tableAt(*at);
    row.lastServerMsgId = msgId;
    row.lastBody = QStringLiteral("body ") + msgId;
    return row;
}

ConversationSummary tableTeamRow(qint64 id, const QString &teamId)
{
    ConversationSummary row = tableRow(id, QString());
    row.peer.convType = QStringLiteral("team");
    row.peer.teamId = teamId;
    row.peer.nickname.reset();
    return row;
}

ConversationSummary tableWith(ConversationSummary row, const std::function<void(ConversationSummary &)> &change)
{
    change(row);
    return row;
}

// One row as the tests read it: "id accid|team u<unread> [pin] [mute] @<minutes> <body>".
QString tableShow(const ConversationSummary &row)
{
    QString text = QString::number(row.id) + QLatin1Char(' ') + (row.peer.isTeam() ? *row.peer.teamId : row.peer.accid)
        + QStringLiteral(" u") + QString::number(row.unread);
    if (row.stickTop)
        text += QStringLiteral(" pin");
    if (row.muted)
        text += QStringLiteral(" mute");
    if (row.lastAt)
        text += QStringLiteral(" @") + QString::number((*row.lastAt - tableAt(0)) / 60'000'000);
    return text + QLatin1Char(' ') + row.lastBody.value_or(QStringLiteral("-"));
}

QStringList tableShow(const ConversationRows &rows)
{
    QStringList shown;
    for (const ConversationRow &row : rows)
        shown.append(tableShow(*row));
    return shown;
}

struct TableMergeCase
{
    const char *name;
    QList<ConversationSummary> current;
    QList<ConversationSummary> incoming;
    QStringList shown;
    int added = 0, updated = 0, removed = 0;
    bool reordered = false;
    bool stickTopsRestored = true;
    QHash<qint64, bool> stickTopOverrides = {};
    QHash<qint64, bool> muteOverrides = {};
    bool keepAbsent = false;
};

class TableMergeCases : public ::testing::TestWithParam<TableMergeCase>
{
};

TEST_P(TableMergeCases, MergesAsTheRowRulesSay)
{
    const TableMergeCase &c = GetParam();
    PersonNameBook book;
    LocalConversationTable table(book);
    ConversationIngestFlags flags;
    flags.stickTopsRestored = true;
    table.offer(flags, c.current, ConversationTableRole::Cache, 1);

    flags.stickTopsRestored = c.stickTopsRestored;
    flags.stickTopOverrides = c.stickTopOverrides;
    flags.muteOverrides = c.muteOverrides;
    if (c.keepAbsent)
        flags.keep = [](const ConversationSummary &row) { return row.peer.accid == QStringLiteral("kept"); };
    const ConversationRows before = table.rows();
    std::optional<ConversationTableDiff> diff;
    QObject::connect(&table, &LocalConversationTable::updates, [&](const ConversationTableDiff &d) { diff = d; });
    table.offer(flags, c.incoming, ConversationTableRole::Sync, 2);

    ASSERT_TRUE(diff);
    EXPECT_EQ(tableShow(table.rows()), c.shown);
    EXPECT_TRUE(diff->changed);
    EXPECT_EQ(diff->added, c.added);
    EXPECT_EQ(diff->updated, c.updated);
    EXPECT_EQ(diff->removed, c.removed);
    EXPECT_EQ(diff->reordered, c.reordered);
    EXPECT_EQ(diff->role, ConversationTableRole::Sync);
    EXPECT_EQ(&diff->rows(), &table.rows());
    // A row counted as not updated is the very row object shown before.
    int same = 0;
    for (const ConversationRow &row : table.rows())
        same += before.contains(row) ? 1 : 0;
    EXPECT_EQ(same, table.rows().size() - c.added - c.updated);
}

const auto kPinned = [](ConversationSummary &row) { row.stickTop = true; };
const auto kMuted = [](ConversationSummary &row) { row.muted = true; };
const auto kUnread3 = [](ConversationSummary &row) { row.unread = 3; };

INSTANTIATE_TEST_SUITE_P(
    Rows, TableMergeCases,
    ::testing::Values(
        TableMergeCase{"AServerIdReplacesAStableNegativeId", {tableRow(-5, "ov2")}, {tableRow(42, "ov2")},
                       {"42 ov2 u0 @0 body m1"}, 0, 1},
        TableMergeCase{"AServerIdIsNeverReplaced", {tableRow(42, "ov2")}, {tableRow(-5, "ov2")},
                       {"42 ov2 u0 @0 body m1"}},
        TableMergeCase{"AnUpperCaseAccountFindsItsLowerCaseRow", {tableRow(7, "ov2")}, {tableRow(7, "OV2")},
                       {"7 OV2 u0 @0 body m1"}, 0, 1},
        TableMergeCase{"ATeamKeyKeepsItsCase", {tableTeamRow(7, "T1")}, {tableTeamRow(8, "t1")},
                       {"8 t1 u0 @0 body m1"}, 1, 0, 1},
        TableMergeCase{"AnOlderReportOfTheSameMessageKeepsTheRowAtTheEarlierTime",
                       {tableWith(tableRow(7, "ov2", 5), kUnread3)}, {tableRow(7, "ov2", 0)},
                       {"7 ov2 u3 @0 body m1"}, 0, 1},
        TableMergeCase{"AnOlderDifferentMessageChangesNothing", {tableRow(7, "ov2", 5, "m2")},
                       {tableWith(tableRow(7, "ov2", 0), kPinned)}, {"7 ov2 u0 @5 body m2"}},
        TableMergeCase{"ANewerReportOfTheSameMessageKeepsTheEarlierTime", {tableRow(7, "ov2", 0)},
                       {tableWith(tableRow(7, "ov2", 3), kUnread3)}, {"7 ov2 u3 @0 body m1"}, 0, 1},
        TableMergeCase{"AClearedCountStaysAgainstTheSameTime", {tableRow(7, "ov2", 0)},
                       {tableWith(tableRow(7, "ov2", 0), kUnread3)}, {"7 ov2 u0 @0 body m1"}},
        TableMergeCase{"ANewerMessageBringsItsCount", {tableRow(7, "ov2", 0)},
                       {tableWith(tableRow(7, "ov2", 1, "m2"), kUnread3)}, {"7 ov2 u3 @1 body m2"}, 0, 1},
        TableMergeCase{"ALocalPinAndMuteStayAgainstTheSameTime",
                       {tableWith(tableWith(tableRow(7, "ov2", 0), kPinned), kMuted)}, {tableRow(7, "ov2", 0)},
                       {"7 ov2 u0 pin mute @0 body m1"}},
        TableMergeCase{"ANewerRowBringsItsPinAndMute", {tableWith(tableWith(tableRow(7, "ov2", 0), kPinned), kMuted)},
                       {tableRow(7, "ov2", 1, "m2")}, {"7 ov2 u0 @1 body m2"}, 0, 1},
        TableMergeCase{"BeforeTheStoredPinsLoadTheShownPinWins",
                       {tableWith(tableRow(7, "ov2", 0), kPinned), tableRow(8, "ov3", 0)},
                       {tableRow(7, "ov2", 1, "m2"), tableWith(tableRow(8, "ov3", 2, "m2"), kPinned)},
                       {"7 ov2 u0 pin @1 body m2", "8 ov3 u0 @2 body m2"}, 0, 2, 0, false, false},
        TableMergeCase{"AStickTopOverrideUnpinsAMergedRow", {tableWith(tableRow(7, "ov2", 0), kPinned)},
                       {tableWith(tableRow(7, "ov2", 0), kPinned)}, {"7 ov2 u0 @0 body m1"}, 0, 1, 0, false, true,
                       {{7, false}}},
        TableMergeCase{"AStickTopOverrideLeavesAnOlderReportAlone", {tableWith(tableRow(7, "ov2", 5), kPinned)},
                       {tableRow(7, "ov2", 0, "m0")}, {"7 ov2 u0 pin @5 body m1"}, 0, 0, 0, false, true, {{7, false}}},
        TableMergeCase{"OverridesAreFoundUnderTheShownId", {tableRow(7, "ov2", 0)}, {tableRow(-5, "ov2", 0)},
                       {"7 ov2 u0 mute @0 body m1"}, 0, 1, 0, false, true, {}, {{7, true}, {-5, false}}},
        TableMergeCase{"ANewRowTakesItsOverrides", {tableRow(7, "ov2", 0)},
                       {tableRow(7, "ov2", 0), tableRow(9, "ov4", 0)}, {"9 ov4 u0 pin @0 body m1", "7 ov2 u0 @0 body m1"},
                       1, 0, 0, true, true, {{9, true}}},
        TableMergeCase{"AnAbsentRowGoesUnlessKept", {tableRow(7, "ov2", 2), tableRow(8, "kept", 1), tableRow(9, "ov4", 0)},
                       {tableRow(7, "ov2", 2)}, {"7 ov2 u0 @2 body m1", "8 kept u0 @1 body m1"}, 0, 0, 1, false, true,
                       {}, {}, true},
        TableMergeCase{"OfTwoNewRowsWithOneKeyTheFirstIsAdded", {tableRow(7, "ov2", 2)},
                       {tableRow(7, "ov2", 2), tableRow(9, "ov4", 0, "first"), tableRow(10, "OV4", 1, "second")},
                       {"7 ov2 u0 @2 body m1", "9 ov4 u0 @0 body first"}, 1},
        TableMergeCase{"AnIdenticalShotChangesNothingButCounts", {tableRow(7, "ov2", 2), tableRow(8, "ov3", 1)},
                       {tableRow(8, "ov3", 1), tableRow(7, "ov2", 2)}, {"7 ov2 u0 @2 body m1", "8 ov3 u0 @1 body m1"}},
        TableMergeCase{"ANewRowOnTopReorders", {tableRow(7, "ov2", 2)}, {tableRow(7, "ov2", 2), tableRow(9, "ov4", 3)},
                       {"9 ov4 u0 @3 body m1", "7 ov2 u0 @2 body m1"}, 1, 0, 0, true}),
    [](const ::testing::TestParamInfo<TableMergeCase> &info) { return std::string(info.param.name); });

class ConversationTableTest : public ::testing::Test
{
protected:
    ConversationTableTest()
    {
        QObject::connect(&table, &LocalConversationTable::updates, [this](const ConversationTableDiff &diff) {
            diffs.append(diff);
            shown.append(tableShow(diff.rows()));
        });
    }

    void offer(QList<ConversationSummary> rows, ConversationTableRole role, qint64 seq)
    {
        table.offer(flags, rows, role, seq);
    }

    PersonNameBook book;
    LocalConversationTable table{book};
    ConversationIngestFlags flags;
    QList<ConversationTableDiff> diffs;
    QList<QStringList> shown;
};

constexpr auto kCache = ConversationTableRole::Cache;
constexpr auto kSync = ConversationTableRole::Sync;

TEST_F(ConversationTableTest, StaleAndLateCacheShotsAreIgnored)
{
    offer({tableRow(7, "ov2")}, kSync, 7);
    offer({tableRow(8, "ov3")}, kSync, 5);
    ASSERT_EQ(diffs.size(), 2);
    EXPECT_FALSE(diffs[1].changed);
    EXPECT_EQ(shown[1], QStringList{"7 ov2 u0 @0 body m1"});
    EXPECT_EQ(table.merge().lastSeq(), 7);

    // Cache 1, sync 2, cache 3 (ignored, but counted as seen), sync 4.
    LocalConversationTable second(book);
    second.offer(flags, {tableRow(1, "a")}, kCache, 1);
    second.offer(flags, {tableRow(2, "b")}, kSync, 2);
    second.offer(flags, {tableRow(3, "c")}, kCache, 3);
    EXPECT_EQ(tableShow(second.rows()), QStringList{"2 b u0 @0 body m1"});
    second.offer(flags, {tableRow(3, "c")}, kSync, 3);
    EXPECT_EQ(tableShow(second.rows()), QStringList{"2 b u0 @0 body m1"});
    second.offer(flags, {tableRow(4, "d")}, kSync, 4);
    EXPECT_EQ(tableShow(second.rows()), QStringList{"4 d u0 @0 body m1"});

    // Cache 1, cache 3, then the sync answer numbered 2 arrives late.
    LocalConversationTable third(book);
    third.offer(flags, {tableRow(1, "a")}, kCache, 1);
    third.offer(flags, {tableRow(3, "c")}, kCache, 3);
    third.offer(flags, {tableRow(2, "b")}, kSync, 2);
    EXPECT_EQ(tableShow(third.rows()), QStringList{"3 c u0 @0 body m1"});
    EXPECT_EQ(third.merge().lastSyncSeq(), 0);
}

TEST_F(ConversationTableTest, AnEmptySyncShotNeitherEmptiesTheTableNorCountsAsASync)
{
    offer({tableRow(7, "ov2")}, kCache, 1);
    offer({}, kSync, 2);
    ASSERT_EQ(diffs.size(), 2);
    EXPECT_FALSE(diffs[1].changed);
    EXPECT_EQ(diffs[1].role, kSync);
    EXPECT_EQ(table.rows().size(), 1);
    offer({tableRow(8, "ov3")}, kCache, 3);
    EXPECT_EQ(shown.last(), QStringList{"8 ov3 u0 @0 body m1"});
    EXPECT_TRUE(diffs.last().changed);
}

TEST_F(ConversationTableTest, HoldsKeepACountClearedUntilANewerMessage)
{
    UnreadHoldMap holds;
    rememberUnreadClear(holds, 7, tableAt(1), std::nullopt, std::nullopt);
    flags.unreadHolds = &holds;
    offer({tableWith(tableRow(7, "ov2", 1), kUnread3)}, kCache, 1);
    EXPECT_EQ(shown.last(), QStringList{"7 ov2 u0 @1 body m1"});
    EXPECT_TRUE(holds.contains("id:7"));

    offer({tableWith(tableRow(7, "ov2", 2, "m2"), kUnread3)}, kSync, 2);
    EXPECT_EQ(shown.last(), QStringList{"7 ov2 u3 @2 body m2"});
    EXPECT_FALSE(holds.contains("id:7"));
}

// A shot's rows find the rows they replace by those keys, and a hold under any key of a row
// (its id, IM id or peer, the peer case-blind) holds it.
TEST_F(ConversationTableTest, RowsMatchByTheirKeysAndHoldsByAnyKey)
{
    offer({tableRow(7, " OV2 "), tableTeamRow(8, "T1"), tableTeamRow(-9, "")}, kSync, 1);
    offer({tableRow(7, "ov2", 1, "m2"), tableTeamRow(18, "t1"), tableTeamRow(-9, "")}, kSync, 2);
    EXPECT_EQ(diffs.last().updated, 1);
    EXPECT_EQ(diffs.last().added, 1);
    EXPECT_EQ(diffs.last().removed, 1);
    EXPECT_EQ(table.rows().size(), 3);

    UnreadHoldMap holds;
    rememberUnreadClear(holds, 0, tableAt(5), std::nullopt, QStringLiteral("p2p:ov3"));
    rememberUnreadClear(holds, 0, tableAt(5), QStringLiteral("ov1|2|t2"), std::nullopt);
    flags.unreadHolds = &holds;
    ConversationSummary byNim = tableWith(tableTeamRow(20, "t2"), kUnread3);
    byNim.nimConversationId = QStringLiteral(" ov1|2|t2 ");
    offer({tableWith(tableRow(10, "Ov3", 1), kUnread3), byNim, tableWith(tableRow(11, "ov4", 1), kUnread3)}, kSync, 3);
    EXPECT_EQ(shown.last(), (QStringList{"10 Ov3 u0 @1 body m1", "11 ov4 u3 @1 body m1", "20 t2 u0 @0 body m1"}));
}

TEST_F(ConversationTableTest, AChangeInAccountStatesAloneKeepsTheRowObject)
{
    offer({tableRow(7, "ov2")}, kSync, 1);
    const ConversationRow before = table.rows().first();
    ConversationSummary banned = tableRow(7, "ov2");
    banned.peer.status = QStringLiteral("banned");
    banned.peer.banStatus = 1;
    banned.senderAccid = QStringLiteral("ov2");
    offer({banned}, kSync, 2);
    EXPECT_EQ(table.rows().first(), before);
    EXPECT_EQ(diffs.last().updated, 0);

    ConversationSummary renamed = tableRow(7, "ov2");
    renamed.peer.avatarUrl = QStringLiteral("https://a.example/p.png");
    offer({renamed}, kSync, 3);
    EXPECT_NE(table.rows().first(), before);
    EXPECT_EQ(diffs.last().updated, 1);
}

TEST_F(ConversationTableTest, NamesComeFromTheBookWhenRowsArriveAndWhenRestamped)
{
    book.rememberRemark("ov2", "二哥");
    ConversationSummary unnamed = tableRow(7, "ov2");
    unnamed.peer.nickname.reset();
    offer({unnamed, tableRow(8, "ov3")}, kSync, 1);
    EXPECT_EQ(table.rows().first()->peer.nickname, QStringLiteral("二哥"));

    const qsizetype before = diffs.size();
    table.restampDisplayNames();
    EXPECT_EQ(diffs.size(), before);

    book.rememberRemark("ov3", "三弟");
    table.restampDisplayNames();
    ASSERT_EQ(diffs.size(), before + 1);
    EXPECT_TRUE(diffs.last().changed);
    EXPECT_EQ(diffs.last().updated, 1);
    EXPECT_EQ(table.rows().at(1)->peer.nickname, QStringLiteral("三弟"));
}

TEST_F(ConversationTableTest, DropWhereAnnouncesOnlyARemovalAndDisposeOnlySilences)
{
    offer({tableRow(7, "ov2", 1), tableRow(8, "ov3", 0)}, kSync, 1);
    EXPECT_EQ(table.dropWhere([](const ConversationSummary &row) { return row.id == 99; }), 0);
    EXPECT_EQ(diffs.size(), 1);
    EXPECT_EQ(table.dropWhere([](const ConversationSummary &row) { return row.id == 7; }), 1);
    ASSERT_EQ(diffs.size(), 2);
    EXPECT_EQ(diffs.last().removed, 1);
    EXPECT_EQ(shown.last(), QStringList{"8 ov3 u0 @0 body m1"});

    table.dispose();
    offer({tableRow(9, "ov4")}, kSync, 2);
    EXPECT_EQ(diffs.size(), 2);
    EXPECT_EQ(tableShow(table.rows()), QStringList{"9 ov4 u0 @0 body m1"});
}

TEST(PinnedConversationSortAt, KeepsTheFirstReportOfAMessage)
{
    const ConversationSummary a = tableRow(7, "ov2", 5, "m1");
    const ConversationSummary sameEarlier = tableRow(7, "ov2", 0, "m1");
    const ConversationSummary otherEarlier = tableRow(7, "ov2", 0, "m2");
    EXPECT_EQ(pinnedConversationSortAt(a, sameEarlier), tableAt(0));
    EXPECT_EQ(pinnedConversationSortAt(sameEarlier, a), tableAt(0));
    EXPECT_EQ(pinnedConversationSortAt(a, otherEarlier), tableAt(5));
    EXPECT_EQ(pinnedConversationSortAt(a, tableRow(7, "ov2", std::nullopt)), tableAt(5));
    EXPECT_EQ(pinnedConversationSortAt(tableRow(7, "ov2", std::nullopt), a), tableAt(5));
    EXPECT_FALSE(pinnedConversationSortAt(tableRow(7, "ov2", std::nullopt), tableRow(7, "ov2", std::nullopt)));

    // Without server ids on both sides the bodies tell, two absent bodies being the same.
    ConversationSummary bodyOnly = tableRow(7, "ov2", 0, "m2");
    bodyOnly.lastServerMsgId = QStringLiteral("  ");
    bodyOnly.lastBody = QStringLiteral("body m1");
    EXPECT_EQ(pinnedConversationSortAt(a, bodyOnly), tableAt(0));
    ConversationSummary noBodyA = tableRow(7, "ov2", 5);
    ConversationSummary noBodyB = tableRow(7, "ov2", 0);
    noBodyA.lastServerMsgId.reset();
    noBodyB.lastServerMsgId.reset();
    noBodyA.lastBody.reset();
    noBodyB.lastBody.reset();
    EXPECT_EQ(pinnedConversationSortAt(noBodyA, noBodyB), tableAt(0));
}

TEST(ConversationTableRowKey, KeysPeopleCaseBlindTeamsAsWrittenAndTheRestById)
{
    EXPECT_EQ(conversationTableRowKey(tableRow(7, " OV2 ")), QStringLiteral("p2p:ov2"));
    EXPECT_EQ(conversationTableRowKey(tableTeamRow(7, " T1 ")), QStringLiteral("team:T1"));
    EXPECT_EQ(conversationTableRowKey(tableTeamRow(-7, "")), QStringLiteral("id:-7"));
    EXPECT_EQ(conversationTableRoleText(kCache), QStringLiteral("ConversationTableRole.cache"));
    EXPECT_EQ(conversationTableRoleText(kSync), QStringLiteral("ConversationTableRole.sync"));
}

TEST(TeamHydrateMisses, RemembersTrimmedIdsUntilForgotten)
{
    TeamHydrateMisses misses;
    misses.remember("  ");
    misses.remember(" 42 ");
    misses.remember("43");
    EXPECT_TRUE(misses.contains("42"));
    EXPECT_EQ(misses.ids().size(), 2);
    misses.forget("42 ");
    EXPECT_FALSE(misses.contains("42"));
    EXPECT_TRUE(misses.contains(" 43"));
}

} // namespace
} // namespace orvane

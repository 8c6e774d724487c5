/*
 * Checks the functions that build and update the rows of the desktop conversation list. Helpers
 * make plain summaries, shareConversationRow and shareConversationRows turn them into shared rows,
 * and the tests compare the resulting ids, keys and fields. Rows are matched by peer key, server
 * id or IM id, so much of the data has padded, blank or repeated ids. Where a row or list must
 * stay untouched, the shared object or the list's buffer is compared, not just the contents.
 */
#include "desktop/live/dsk_live_activity.h"
#include "desktop/live/dsk_live_rows.h"
#include "desktop/live/dsk_peer_key.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

constexpr Instant kRowsT0 = 1'700'000'000'000'000;

// The sign of the id tells the kind of row here: positive for a core row, negative for an SDK-only
// row, 0 for a friend placeholder. Without at the row has no time.
ConversationSummary personRow(qint64 id, const QString &accid, std::optional<Instant> at = std::nullopt)
{
    ConversationSummary row;
    row.id = id;
    row.peer.accid = accid;
    row.lastAt = at;
    return row;
}

// An absent team id and a blank one are different inputs: nullopt lets the key fall back to the
// accid or row id, while a blank string still gives a team key.
ConversationSummary teamRow(qint64 id, std::optional<QString> teamId, const QString &accid = {})
{
    ConversationSummary row;
    row.id = id;
    row.peer.convType = QStringLiteral("team");
    row.peer.teamId = std::move(teamId);
    row.peer.accid = accid;
    return row;
}

FriendInfo friendOf(const QString &accid, const QString &nickname = {})
{
    FriendInfo person;
    person.accid = accid;
    if (!nickname.isEmpty())
        person.nickname = nickname;
    return person;
}

QList<qint64> idsOf(const DskRows &rows)
{
    QList<qint64> ids;
    for (const DskRow &row : rows)
        ids.append(row->id);
    return ids;
}

TEST(DskPeerKey, EachKindOfRowHasItsKey)
{
    ConversationSummary nimOnly = personRow(-4, QStringLiteral("  "));
    nimOnly.nimConversationId = QStringLiteral(" ov1|1|ov9 ");
    // The cases show the fallback order. A team row takes its team id, then the accid, then the
    // row id, so id 17 with neither gives c:17. A person row whose accid is blank after trimming
    // uses the IM id, also trimmed. A blank team id keeps its space instead of giving c:-2.
    const struct
    {
        ConversationSummary row;
        const char *key;
    } cases[] = {
        {teamRow(3, QStringLiteral(" 42 ")), "t:42"},
        {teamRow(3, std::nullopt, QStringLiteral(" ov5 ")), "p:ov5"},
        {teamRow(17, std::nullopt), "c:17"},
        {personRow(8, QStringLiteral(" ov2 ")), "p:ov2"},
        {nimOnly, "n:ov1|1|ov9"},
        {teamRow(-2, QStringLiteral(" ")), "t: "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(winPeerKey(c.row), QString::fromUtf8(c.key)) << c.key;
}

// Two rows of one peer, in list order: which one the list keeps.
TEST(DskCollapsePeerRows, WeighsTwoRowsOfOnePeer)
{
    const struct
    {
        const char *what;
        ConversationSummary first;
        ConversationSummary second;
        qint64 kept;
    } cases[] = {
        {"a core row beats a newer SDK-only row", personRow(7, "ov2", kRowsT0), personRow(-9, "ov2", kRowsT0 + 5), 7},
        {"a core row beats an earlier SDK-only row", personRow(-9, "ov2", kRowsT0 + 5), personRow(7, "ov2", kRowsT0), 7},
        {"a core row beats a friend placeholder", personRow(0, "ov2"), personRow(7, "ov2"), 7},
        {"equal times keep the first", personRow(7, "ov2", kRowsT0), personRow(8, "ov2", kRowsT0), 7},
        {"a strictly newer row wins", personRow(7, "ov2", kRowsT0), personRow(8, "ov2", kRowsT0 + 1), 8},
        {"a row without time never wins", personRow(-7, "ov2", kRowsT0), personRow(-8, "ov2"), -7},
        {"a time beats no time", personRow(-7, "ov2"), personRow(-8, "ov2", kRowsT0), -8},
        {"keys are trimmed", personRow(-7, " ov2", kRowsT0), personRow(-8, "ov2 ", kRowsT0 + 1), -8},
    };
    for (const auto &c : cases) {
        // The rows of ov1 and ov3 stand around the pair to show that other peers pass through and
        // that the survivor keeps the pair's place.
        const DskRows kept = dskCollapsePeerRows({shareConversationRow(personRow(1, "ov1")), shareConversationRow(c.first),
                                                  shareConversationRow(c.second), shareConversationRow(personRow(3, "ov3"))});
        EXPECT_EQ(idsOf(kept), (QList<qint64>{1, c.kept, 3})) << c.what;
    }
}

TEST(DskMergeRows, EveryFriendShowsOnceAfterTheRowsWithATime)
{
    const DskRows conversations = shareConversationRows({personRow(7, QStringLiteral(" ov2 "), kRowsT0),
                                                teamRow(9, QStringLiteral("42")), personRow(-3, "ov3", kRowsT0 + 1)});
    // ov2 matches a row whose accid is padded, ov3 has a row too, the blank accid is skipped and
    // the second ov4 loses to the first, so six friends leave two placeholders.
    const QList<FriendInfo> friends{friendOf(QStringLiteral("ov2")), friendOf(QStringLiteral(" ov4 "), "小四"),
                                    friendOf(QStringLiteral("  ")), friendOf(QStringLiteral("ov4"), "又一个"),
                                    friendOf(QStringLiteral("ov3")), friendOf(QStringLiteral("ov5"))};

    const DskRows placeholders = dskFriendPlaceholders(conversations, friends);
    ASSERT_EQ(placeholders.size(), 2) << "friends with a row, blank ids and repeats get none";
    EXPECT_EQ(placeholders[0]->peer.accid, QStringLiteral("ov4"));
    EXPECT_EQ(placeholders[0]->peer.nickname, QStringLiteral("小四"));
    EXPECT_EQ(placeholders[0]->id, 0);
    EXPECT_EQ(placeholders[0]->lastAt, std::nullopt);
    EXPECT_EQ(placeholders[1]->peer.accid, QStringLiteral("ov5"));
    EXPECT_EQ(placeholders[1]->peer.nickname, QStringLiteral("用户"));

    QStringList keys;
    for (const DskRow &row : dskMergeRows(conversations, friends))
        keys.append(winPeerKey(*row));
    // ov3 is later than ov2 by 1 and comes first. The placeholders follow, and team 42, a real row
    // without a time, goes after them.
    EXPECT_EQ(keys, (QStringList{"p:ov3", "p:ov2", "p:ov4", "p:ov5", "t:42"}));
}

TEST(DskApplyActivity, AReportReachesOnlyItsOwnRow)
{
    ConversationSummary opened = personRow(7, "ov2", kRowsT0);
    opened.unread = 3;
    opened.lastBody = QStringLiteral("旧");
    ConversationSummary sdkOnly = personRow(-5, "ov6", kRowsT0 + 10'000);
    sdkOnly.nimConversationId = QStringLiteral("ov1|1|ov6");
    sdkOnly.unread = 2;
    const DskRows rows = shareConversationRows({sdkOnly, opened, personRow(0, "ov3"), personRow(0, "ov4")});

    // A friend placeholder's page has no server id yet: only its peer key names it.
    ConversationActivity placeholder;
    placeholder.peerKey = QStringLiteral("p2p:ov4");
    placeholder.lastBody = QStringLiteral("你好");
    placeholder.lastAt = kRowsT0 + 20'000;
    // Two rows have id 0, so the id cannot pick ov4. Its new time, 20'000 past the base, beats the
    // first row's 10'000, so it moves from index 3 to 0 and the others shift down: ov3, once
    // rows[2], is now at index 3.
    const DskRows afterPlaceholder = dskApplyActivity(rows, placeholder);
    ASSERT_EQ(afterPlaceholder.size(), 4);
    EXPECT_EQ(afterPlaceholder[0]->peer.accid, QStringLiteral("ov4"));
    EXPECT_EQ(afterPlaceholder[0]->lastBody, QStringLiteral("你好"));
    EXPECT_EQ(afterPlaceholder[3]->peer.accid, QStringLiteral("ov3"));
    EXPECT_EQ(afterPlaceholder[3]->lastBody, std::nullopt) << "another placeholder with id 0 is left alone";
    EXPECT_EQ(afterPlaceholder[3], rows[2]);

    // A report with the server id keeps what it does not carry.
    ConversationActivity byId;
    byId.conversationId = 7;
    // The report sets neither body nor time, yet unread falls from 3 to 0. With its time unchanged
    // the row also keeps index 1.
    const DskRows afterId = dskApplyActivity(rows, byId);
    EXPECT_EQ(afterId[1]->unread, 0);
    EXPECT_EQ(afterId[1]->lastBody, QStringLiteral("旧"));
    EXPECT_EQ(afterId[1]->lastAt, kRowsT0);
    EXPECT_EQ(afterId[0], rows[0]);

    ConversationActivity byNimId;
    byNimId.nimConversationId = QStringLiteral("ov1|1|ov6");
    EXPECT_EQ(dskApplyActivity(rows, byNimId)[0]->unread, 0);
}

TEST(DskWithTeamMemberCount, OnlyTheTeamsRowsTakeTheCount)
{
    ConversationSummary counted = teamRow(1, QStringLiteral("55"));
    counted.peer.memberCount = 2;
    ConversationSummary imOnly = teamRow(-2, std::nullopt);
    imOnly.nimConversationId = QStringLiteral("ov1|2|55"); // the same team, known by its IM id only
    ConversationSummary other = teamRow(3, QStringLiteral("66"));
    other.peer.memberCount = 5;
    // The person row has accid 55 to show that an accid is not taken for a team id.
    const DskRows rows = shareConversationRows({counted, imOnly, personRow(4, QStringLiteral("55")), other});

    const DskRows after = dskWithTeamMemberCount(rows, QStringLiteral("55"), 3, QStringLiteral("ov1"));
    QList<std::optional<int>> counts;
    for (const DskRow &row : after)
        counts.append(row->peer.memberCount);
    EXPECT_EQ(counts, (QList<std::optional<int>>{3, 3, std::nullopt, 5}));
    EXPECT_EQ(after[3], rows[3]) << "an untouched row keeps its very object";

    // No count, or the count the rows already have, gives back the very list.
    for (const int count : {0, -1})
        EXPECT_EQ(dskWithTeamMemberCount(rows, QStringLiteral("55"), count, QStringLiteral("ov1")).constData(),
                  rows.constData());
    EXPECT_EQ(dskWithTeamMemberCount(after, QStringLiteral("55"), 3, QStringLiteral("ov1")).constData(),
              after.constData());
}

TEST(DskReplacePeerRow, TheFirstRowOfEitherKeyIsReplacedAndLaterOnesDropped)
{
    const DskRows rows =
        shareConversationRows({personRow(0, "ov2"), personRow(3, "ov3"), personRow(-8, "ov2"), personRow(0, "ov5")});
    // The new row's own key p:ov2 and the extra key p:ov5 both match. Row 11 takes index 0 from
    // the first ov2 row, and row -8 and the ov5 row are removed.
    const DskRows replaced = dskReplacePeerRow(rows, shareConversationRow(personRow(11, "ov2")), QStringLiteral("p:ov5"));
    EXPECT_EQ(idsOf(replaced), (QList<qint64>{11, 3}));
    // Neither p:ov9 nor p:none is in the list, so nothing is removed and the new row goes to the
    // end.
    EXPECT_EQ(idsOf(dskReplacePeerRow(rows, shareConversationRow(personRow(12, "ov9")), QStringLiteral("p:none"))),
              (QList<qint64>{0, 3, -8, 0, 12}));
}

} // namespace
} // namespace orvane::test

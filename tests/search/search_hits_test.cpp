/*
 * Checks the pure functions that turn raw search results into the lists a user sees: merging local
 * and cloud message hits, mapping the server's hits, and filtering friends and teams. None of them
 * needs a server or a client, so each test builds its input by hand and compares the texts or
 * titles in order. The expected lists therefore pin the sort order as well as the content.
 */
#include "search/message_hits.h"
#include "search/search_directories.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Sets only what merging and sorting look at, plus a text that names the hit in the expected
// lists.
MessageSearchHit hitAt(Instant at, std::optional<QString> id, bool cloud, const QString &text)
{
    MessageSearchHit hit;
    hit.sentAt = at;
    hit.messageId = std::move(id);
    hit.fromCloud = cloud;
    hit.text = text;
    return hit;
}

QStringList textsOf(const QList<MessageSearchHit> &hits)
{
    QStringList texts;
    for (const MessageSearchHit &hit : hits)
        texts.append(hit.text);
    return texts;
}

// Time decides first, newest on top; at equal times local hits go before cloud ones. At 3000 that
// gives "local 9" then "cloud 10", at 2000 "local 7" then "cloud empty id". Hits with no id or an
// empty one are not taken for duplicates, so both local hits at 1000 stay, in their given order.
TEST(MergeMessageHits, NewestFirstLocalBeforeCloudAndOneEntryPerMessageId)
{
    const QList<MessageSearchHit> local = {
        hitAt(2000, "7", false, "local 7"),
        hitAt(1000, std::nullopt, false, "local no id a"),
        hitAt(1000, std::nullopt, false, "local no id b"),
        hitAt(3000, "9", false, "local 9"),
    };
    const QList<MessageSearchHit> cloud = {
        hitAt(2000, "7", true, "cloud 7"),  // the same message: listed once, as the local hit
        hitAt(3000, "10", true, "cloud 10"),
        hitAt(2000, "", true, "cloud empty id"),
        hitAt(500, "9", true, "cloud 9 older"), // an id seen already drops even at another time
    };
    EXPECT_EQ(textsOf(mergeMessageHits(cloud, local)),
              QStringList({"local 9", "cloud 10", "local 7", "cloud empty id", "local no id a", "local no id b"}));
}

// Time still comes first, so "z" at 6 leads. Among the three hits at 5, the one without an id goes
// ahead of "a" and "b".
TEST(MergeMessageHits, LocalHitsAtOneTimeGoByMessageId)
{
    QList<MessageSearchHit> hits = {hitAt(5, "b", false, "b"), hitAt(5, std::nullopt, false, "none"),
                                    hitAt(6, "z", false, "z"), hitAt(5, "a", false, "a")};
    sortLocalHits(hits);
    EXPECT_EQ(textsOf(hits), QStringList({"z", "none", "a", "b"}));
}

TEST(CloudHitsFrom, TitlesTypesAndIdsFollowTheServersHit)
{
    CloudMessageSearch search;
    search.available = true;
    CloudMessageHit team;
    // This is 2^53 + 1, the first whole number a double cannot hold. An id passed through a double
    // would come out ending in 992.
    team.messageServerId = 9007199254740993;
    team.conversationType = 3;
    team.senderAccid = "ov5";
    // The copies keep the fields already set, so each variant differs from its base only by the
    // lines that follow it.
    CloudMessageHit teamWithId = team;
    teamWithId.conversationType = 2;
    teamWithId.teamId = "t-1";
    CloudMessageHit person;
    person.conversationType = 1;
    person.senderAccid = "ov5";
    person.sentAt = 1'700'000'000'000'000;
    CloudMessageHit personWithPeer = person;
    personWithPeer.accid = "ov6";
    search.items = {team, teamWithId, person, personWithPeer};

    const QList<MessageSearchHit> hits = cloudHitsFrom(search);
    ASSERT_EQ(hits.size(), 4);
    // A team hit without a team id gets the general group title, although its sender is known.
    EXPECT_EQ(hits[0].conversationTitle, "群聊");
    EXPECT_EQ(hits[0].conversationType, 3);
    EXPECT_EQ(hits[0].messageId, "9007199254740993");
    EXPECT_EQ(hits[0].sentAt, 0) << "no time reads as 1970-01-01";
    EXPECT_EQ(hits[1].conversationTitle, "t-1");
    EXPECT_EQ(hits[2].conversationTitle, "ov5") << "the sender when the peer is absent";
    EXPECT_EQ(hits[3].conversationTitle, "ov6");
    EXPECT_EQ(hits[3].peerAccid, "ov6");
    EXPECT_EQ(hits[3].sentAt, 1'700'000'000'000'000);
    for (const MessageSearchHit &hit : hits) {
        EXPECT_TRUE(hit.fromCloud);
        EXPECT_FALSE(hit.conversation.has_value());
    }
}

FriendInfo friendOf(const QString &accid, std::optional<QString> nickname, std::optional<QString> remark)
{
    FriendInfo person;
    person.accid = accid;
    person.nickname = std::move(nickname);
    person.remark = std::move(remark);
    return person;
}

// The query is trimmed and compared without case, so "  Ov " finds ov7, ov8 and OV9 by id. A blank
// nickname and remark fall back to a placeholder title, and titles are trimmed before they are
// sorted.
TEST(FilterDirectories, MatchAnyNameOrIdWithoutCaseAndSortByTitle)
{
    const QList<FriendInfo> friends = {
        friendOf("ov7", "Zed", std::nullopt),
        friendOf("ov8", "  ", ""),         // title "用户"
        friendOf("OV9", std::nullopt, "  Anna  "),
        friendOf("x1", "Bob", "none"),     // matches nothing
    };
    const QList<ContactSearchHit> people = filterContacts(friends, "  Ov ");
    QStringList titles;
    for (const ContactSearchHit &hit : people)
        titles.append(hit.title());
    EXPECT_EQ(titles, QStringList({"Anna", "Zed", "用户"}));
    EXPECT_EQ(people[0].remark, "  Anna  ") << "the hit keeps what the server sent";
    // A query of spaces counts as empty and finds nobody, rather than matching everyone.
    EXPECT_TRUE(filterContacts(friends, "   ").isEmpty());

    // "CLIMB" finds the first team by its name and the second by its id. The second has a blank
    // name, so it is listed under the general group title.
    const QList<JoinedTeamItem> teams = {{"t-2", "周末 Climbing", 3, {}}, {"climb-1", " ", 2, {}}, {"t-3", "Book", 1, {}}};
    QStringList groups;
    for (const GroupSearchHit &hit : filterGroups(teams, "CLIMB"))
        groups.append(hit.title());
    EXPECT_EQ(groups, QStringList({"周末 Climbing", "群聊"}));
    EXPECT_TRUE(filterGroups(teams, "").isEmpty());
}

} // namespace
} // namespace orvane::test

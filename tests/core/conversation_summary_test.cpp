/*
 * Checks how a conversation row in JSON becomes a ConversationSummary, and the rules for titles,
 * team ids and person names that rest on it. The functions are called directly, without server or
 * clock: a literal goes in through conversationRowOf or a table, and the fields that come out are
 * compared. Two degrees of strictness run through the cases: some values of the wrong type throw
 * JsonParseError, while others are read as absent.
 */
#include "core/records/conversation_summary.h"
#include "core/base/core_time.h"
#include "core/base/json_read.h"
#include "core/records/person_names.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

ConversationSummary conversationRowOf(const char *json)
{
    return parseConversationSummary(Json::parse(json));
}

TEST(ConversationSummary, ReadsARow)
{
    // The type and the team id stand inside "peer" here, with the id under the key "tid" and
    // written as a fraction: 88.0 must come out as "88".
    const ConversationSummary s = conversationRowOf(R"({
        "id": 12, "unread": 3, "muted": true,
        "peer": {"conv_type": "team", "tid": 88.0, "name": " Crew ", "member_count": 5, "status": " Banned"},
        "last": {"body": "hi", "at": "2024-03-07T00:00:00Z", "sender_nickname": "Ann", "sender_accid": "a1",
                 "server_msg_id": 123456789012}})");
    EXPECT_EQ(s.id, 12);
    EXPECT_EQ(s.peer.convType, QStringLiteral("team"));
    EXPECT_EQ(s.peer.teamId, QStringLiteral("88"));
    // The status is trimmed and lower-cased before it is stored, " Banned" to "banned", and
    // teamLock() then finds the matching state.
    EXPECT_EQ(s.peer.status, QStringLiteral("banned"));
    EXPECT_EQ(s.peer.teamLock(), TeamLockState::Banned);
    EXPECT_EQ(s.peer.title(), QStringLiteral("Crew"));
    EXPECT_EQ(s.lastAt, utcInstant(2024, 3, 7));
    EXPECT_EQ(s.lastServerMsgId, QStringLiteral("123456789012"));
    EXPECT_EQ(s.unread, 3);
    EXPECT_TRUE(s.muted);
    EXPECT_FALSE(s.stickTop);
    EXPECT_FALSE(s.nimConversationId.has_value());
}

TEST(ConversationSummary, OptionalFieldsStayAbsent)
{
    // A "last" that is no object counts as no last message, so all fields taken from it stay
    // absent instead of failing the row.
    const ConversationSummary s = conversationRowOf(R"({"id": 1, "peer": {"accid": "a1"}, "last": "gone"})");
    EXPECT_EQ(s.peer.convType, QStringLiteral("p2p"));
    EXPECT_FALSE(s.lastBody.has_value());
    EXPECT_FALSE(s.lastAt.has_value());
    EXPECT_FALSE(s.senderAccid.has_value());
    EXPECT_FALSE(s.lastServerMsgId.has_value());
    EXPECT_FALSE(s.peer.teamId.has_value());
    EXPECT_FALSE(s.peer.status.has_value());
    EXPECT_FALSE(s.peer.nickname.has_value());
    EXPECT_EQ(s.peer.memberCount, 0); // the server's rows always carry a count
    EXPECT_EQ(s.unread, 0);
}

TEST(ConversationSummary, StrictKeysFail)
{
    // The id is required and must be a number. Optional keys may be missing, but once present with
    // the wrong type they fail the row: "last" as text is tolerated above, yet an object as its
    // "body" is not.
    const char *bad[] = {
        R"({"peer": {}})",           R"({"id": null})",      R"({"id": "12"})",
        R"({"id": 1, "unread": "2"})", R"({"id": 1, "conv_type": 2})",
        R"({"id": 1, "peer": {"nickname": 5}})", R"({"id": 1, "last": {"body": {}}})",
    };
    for (const char *json : bad)
        EXPECT_THROW(conversationRowOf(json), JsonParseError) << json;
}

TEST(ConversationSummary, ConversationTypeFallsBackToThePeer)
{
    EXPECT_EQ(conversationRowOf(R"({"id": 1, "peer": {"conv_type": "team"}})").peer.convType, QStringLiteral("team"));
    // With both types given, the row's own conv_type wins over the one in "peer".
    EXPECT_EQ(conversationRowOf(R"({"id": 1, "conv_type": "p2p", "peer": {"conv_type": "team"}})").peer.convType,
              QStringLiteral("p2p"));
}

TEST(ConversationSummary, PeerTitles)
{
    // A nickname that merely repeats the account id, here in other case, is no name, so the
    // general placeholder is shown.
    EXPECT_EQ(conversationRowOf(R"({"id": 1, "peer": {"accid": "ov123456", "nickname": "OV123456"}})").peer.title(),
              QStringLiteral("用户"));
    EXPECT_EQ(conversationRowOf(R"({"id": 1, "peer": {"accid": "a1", "nickname": " Bo "}})").peer.title(), QStringLiteral("Bo"));
    EXPECT_EQ(conversationRowOf(R"({"id": 1, "peer": {"accid": "a1"}})").peer.title(), QStringLiteral("用户"));
    EXPECT_EQ(conversationRowOf(R"({"id": 1, "conv_type": "team", "peer": {"name": "  "}})").peer.title(), QStringLiteral("群聊"));
}

TEST(ConversationSummary, CopyWithAndDeletedTeams)
{
    const ConversationSummary team = conversationRowOf(R"({"id": 1, "conv_type": "team", "peer": {"team_id": "t1", "status": "deleted"}})");
    const ConversationSummary banned = conversationRowOf(R"({"id": 2, "conv_type": "team", "peer": {"team_id": "t2", "status": "banned"}})");
    // Deleted too, but a person: the filter drops deleted teams and nothing else, and keeps the
    // order of the rest.
    const ConversationSummary person = conversationRowOf(R"({"id": 3, "peer": {"accid": "a1", "status": "deleted"}})");
    EXPECT_TRUE(isDeletedTeamPeer(team.peer));
    const QList<ConversationSummary> kept = withoutDeletedTeams({team, banned, person});
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].id, 2);
    EXPECT_EQ(kept[1].id, 3);

    // Fields left out of the braces keep the source's value. Designated initialisers must follow
    // declaration order, so stickTop comes before unread.
    const ConversationSummary copy = person.copyWith({.stickTop = true, .unread = 0});
    EXPECT_TRUE(copy.stickTop);
    EXPECT_EQ(copy.peer, person.peer);
    EXPECT_EQ(person.copyWith({}), person);
}

TEST(TeamIdToken, Normalises)
{
    struct TokenCase
    {
        Json value;
        std::optional<QString> token;
    };
    // Fractions round to the nearest whole number with halves going away from zero, so 2.5 gives
    // "3" and -2.5 gives "-3"; -0.4 gives "0" without a sign. The last number is the largest
    // unsigned 64-bit value, which a detour through double would turn into one ending in 616.
    const TokenCase cases[] = {
        {3.0, QStringLiteral("3")},   {12, QStringLiteral("12")},    {11.6, QStringLiteral("12")},
        {2.5, QStringLiteral("3")},   {-2.5, QStringLiteral("-3")},  {-0.4, QStringLiteral("0")},
        {" t88 ", QStringLiteral("t88")}, {"", std::nullopt},         {"  ", std::nullopt},
        {true, std::nullopt},         {Json::array(), std::nullopt}, {nullptr, std::nullopt},
        {18446744073709551615ULL, QStringLiteral("18446744073709551615")},
    };
    for (const TokenCase &c : cases)
        EXPECT_EQ(normalizeTeamIdToken(c.value), c.token) << c.value.dump();
}

TEST(PersonNames, AccountIdRule)
{
    struct NameCase
    {
        const char *name;
        const char *accid;
        bool same;
    };
    // Case is ignored for "ov" followed by enough digits: seven and eight here, six in PeerTitles.
    // With five digits, or a letter at the end, the texts must match exactly. Blanks around a name
    // are trimmed, and two empty texts are no match.
    const NameCase cases[] = {
        {"OV00123456", "ov00123456", true}, {"ov12345", "ov12345", true}, {"ov12345", "OV12345", false},
        {" a1 ", "a1", true},               {"", "", false},              {"Ann", "a1", false},
        {"ov123456", "ov1234567", false},   {"Ov12345x", "ov12345X", false}, {"oV1234567", "Ov1234567", true},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(nameIsAccid(QString::fromUtf8(c.name), QString::fromUtf8(c.accid)), c.same) << c.name;

    const QString accid = QStringLiteral("ov100200");
    // The third argument wins over the second once trimmed, unless it is blank or the placeholder
    // itself; a second argument equal to the account id is skipped as well.
    EXPECT_EQ(personDisplayName(accid, QStringLiteral("Ann"), QStringLiteral(" Boss ")), QStringLiteral("Boss"));
    EXPECT_EQ(personDisplayName(accid, QStringLiteral(" Ann "), QStringLiteral("用户")), QStringLiteral("Ann"));
    EXPECT_EQ(personDisplayName(accid, QStringLiteral("OV100200"), std::nullopt), QStringLiteral("用户"));
    EXPECT_EQ(personDisplayName(accid, std::nullopt, QStringLiteral("  ")), QStringLiteral("用户"));
}

} // namespace
} // namespace orvane

/*
 * Checks the parsers and builders for the smaller team records: pins, history pages, joined teams,
 * lookups, join applications, bulk results, levels and quota requests. JSON literals go through
 * jsonOf into a parser, and the result is compared with a record or expected to throw. List
 * parsers skip entries that are not objects, while a wrongly typed strict key inside an entry
 * fails the whole parse. Some keys are checked for type although the record does not keep them.
 */
#include "core/base/core_time.h"
#include "core/base/json_read.h"
#include "core/records/team_admin_records.h"
#include "core/records/team_side_records.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

Json jsonOf(const char *text) { return Json::parse(text); }

TEST(TeamPins, ItemsMessagesAndServerIds)
{
    // Of the four entries only "junk" is skipped. A message that is not an object leaves its pin
    // in place with no message, and a missing message_id reads as 0, so callers can meet a pin
    // with neither.
    const QList<TeamPinnedItem> pins = parseTeamPins(jsonOf(R"({"items": [
        {"message_id": 31, "message": {"kind": "text", "text": "hi", "from_accid": "a1",
                                      "sent_at": "2024-03-07T08:30:00Z", "server_msg_id": 12345},
         "operator_accid": "o", "created_at": 5},
        "junk",
        {"message": "not an object"},
        {"message_id": 2, "message": {"server_msg_id": " "}}]})"));
    ASSERT_EQ(pins.size(), 3);
    EXPECT_EQ(pins[0].messageId, 31);
    ASSERT_TRUE(pins[0].message.has_value());
    // A numeric server id is turned into text, whereas the blank one in the last entry counts as
    // no id at all.
    EXPECT_EQ(pins[0].message->serverMsgId, QStringLiteral("12345"));
    EXPECT_EQ(pins[0].message->sentAt, utcInstant(2024, 3, 7, 8, 30));
    EXPECT_EQ(pins[1].messageId, 0);
    EXPECT_FALSE(pins[1].message.has_value());
    ASSERT_TRUE(pins[2].message.has_value());
    EXPECT_FALSE(pins[2].message->serverMsgId.has_value());

    // An object under items is not treated as a list of one; the result is simply empty.
    EXPECT_TRUE(parseTeamPins(jsonOf(R"({"items": {"message_id": 1}})")).isEmpty());
    EXPECT_TRUE(parseTeamPins(Json::object()).isEmpty());
}

TEST(TeamPins, StrictKeysFail)
{
    // The lenience towards a message that is no object ends once it is one: its text and kind must
    // then be strings, or the whole list fails.
    const char *bad[] = {
        R"({"items": [{"message_id": "31"}]})",
        R"({"items": [{"operator_accid": 7}]})",
        R"({"items": [{"message": {"text": 1}}]})",
        R"({"items": [{"message": {"kind": true}}]})",
    };
    for (const char *json : bad)
        EXPECT_THROW(parseTeamPins(jsonOf(json)), JsonParseError) << json;
}

TEST(TeamPins, SummaryToJson)
{
    TeamPinnedMessageSummary s;
    s.kind = QStringLiteral("text");
    s.text = QStringLiteral("hi");
    // An unset time is written as null, but an unset server id leaves its key out.
    EXPECT_EQ(s.toJson().dump(), R"({"kind":"text","text":"hi","from_accid":"","sent_at":null})");

    // Instants count microseconds, so adding 123'000 gives .123. Three digits are written when the
    // microseconds end in 000 and six otherwise, as with 123'456 below. The server id is trimmed
    // on the way out.
    s.sentAt = utcInstant(2024, 3, 7, 8, 30, 5) + 123'000;
    s.serverMsgId = QStringLiteral(" 99 ");
    EXPECT_EQ(s.toJson().dump(),
              R"({"kind":"text","text":"hi","from_accid":"","sent_at":"2024-03-07T08:30:05.123Z","server_msg_id":"99"})");
    s.sentAt = utcInstant(2024, 3, 7) + 123'456;
    EXPECT_EQ(s.toJson()["sent_at"], "2024-03-07T00:00:00.123456Z");
    // A summary written out reads back the same.
    EXPECT_EQ(TeamPinnedMessageSummary::fromJson(s.toJson()).sentAt, s.sentAt);
    // One microsecond before 1970, an instant with a negative count. The split into seconds and
    // fraction has to round down; rounding towards zero would give second 0 and a fraction of -1.
    s.sentAt = utcInstant(1969, 12, 31, 23, 59, 59) + 999'999;
    EXPECT_EQ(s.toJson()["sent_at"], "1969-12-31T23:59:59.999999Z");
}

TEST(TeamPins, PinIdentityAndBody)
{
    ChatMessage core;
    core.coreBacked = true;
    core.id = 0;
    core.serverMsgId = QStringLiteral("  s-1 ");
    // An id of 0 means none, so the trimmed server id is used. Once the id is 41 it wins and the
    // server id is left out, so the identity holds one of the two, not both.
    EXPECT_EQ(teamPinIdentity(core), (TeamPinIdentity{std::nullopt, QStringLiteral("s-1")}));
    core.id = 41;
    EXPECT_EQ(teamPinIdentity(core), (TeamPinIdentity{41, std::nullopt}));

    // This message is not marked coreBacked, so its id of 77 is no use for pinning, and a blank
    // server id does not help either.
    ChatMessage imOnly;
    imOnly.id = 77;
    EXPECT_FALSE(teamPinIdentity(imOnly).has_value());
    imOnly.serverMsgId = QStringLiteral(" ");
    EXPECT_FALSE(teamPinIdentity(imOnly).has_value());

    EXPECT_EQ(pinTeamMessageBody(41, std::nullopt).dump(), R"({"message_id":41})");
    EXPECT_EQ(pinTeamMessageBody(std::nullopt, QStringLiteral(" s ")).dump(), R"({"server_msg_id":"s"})");
    // A blank server id is dropped like a missing one, which leaves an empty body. Callers should
    // first obtain an identity from teamPinIdentity.
    EXPECT_EQ(pinTeamMessageBody(std::nullopt, QStringLiteral("  ")).dump(), "{}");
}

TEST(TeamHistory, QueryParams)
{
    // Joins the pairs without any URL encoding, so the tests see the values and their order just
    // as teamHistoryQueryParams returns them.
    const auto pairs = [](const TextPairs &q) {
        QStringList out;
        for (const auto &[k, v] : q)
            out << k + QLatin1Char('=') + v;
        return out.join(QLatin1Char('&'));
    };
    EXPECT_EQ(pairs(teamHistoryQueryParams(std::nullopt, std::nullopt, std::nullopt)), QStringLiteral("limit=50"));
    EXPECT_EQ(pairs(teamHistoryQueryParams(QStringLiteral(" "), std::nullopt, std::nullopt)), QStringLiteral("limit=50"));
    EXPECT_EQ(pairs(teamHistoryQueryParams(QStringLiteral(" c9 "), 1000, 2000)),
              QStringLiteral("before=c9&limit=50&begin_time=1000&end_time=2000"));
    // The two time bounds are independent: an end may be given without a begin.
    EXPECT_EQ(pairs(teamHistoryQueryParams(std::nullopt, std::nullopt, 5)), QStringLiteral("limit=50&end_time=5"));
}

TEST(TeamHistory, PageCursorAndLenientKeys)
{
    // The numbers in oldest_allowed_at and notice are turned into text, and a tier of the wrong
    // shape does not fail the page. The entries 3 and null are skipped, leaving one item.
    const TeamHistoryPage page = TeamHistoryPage::fromJson(jsonOf(R"({
        "items": [{"id": 5, "sender_accid": "a", "body": "x", "sent_at": "2024-01-01T00:00:00Z"}, 3, null],
        "oldest_allowed_at": 1700000000, "next": " c2 ", "has_more": true, "notice": 7, "tier": {"x": 1}})"));
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items[0].id, 5);
    EXPECT_EQ(page.oldestAllowedAt, QStringLiteral("1700000000"));
    EXPECT_EQ(page.next, QStringLiteral("c2"));
    EXPECT_TRUE(page.hasMore);
    EXPECT_EQ(page.notice, QStringLiteral("7"));

    // Unlike notice, a numeric next is not converted but read as no cursor, as is a blank one.
    // has_more must be a real boolean, so the text "true" counts as false.
    for (const char *json : {R"({"next": ""})", R"({"next": 12})", R"({"next": "  "})", R"({"has_more": "true"})"}) {
        const TeamHistoryPage p = TeamHistoryPage::fromJson(jsonOf(json));
        EXPECT_FALSE(p.next.has_value()) << json;
        EXPECT_FALSE(p.hasMore) << json;
    }
    // Only the cursor is trimmed; oldest_allowed_at keeps its blanks.
    const TeamHistoryPage keepsBlanks = TeamHistoryPage::fromJson(jsonOf(R"({"oldest_allowed_at": " t "})"));
    EXPECT_EQ(keepsBlanks.oldestAllowedAt, QStringLiteral(" t "));
    // Lenience covers the page's own keys, not its messages: an id given as text still throws.
    EXPECT_THROW(TeamHistoryPage::fromJson(jsonOf(R"({"items": [{"id": "5"}]})")), JsonParseError);
}

TEST(JoinedTeams, PageAndTokenForms)
{
    const JoinedTeamPage page = parseJoinedTeamPage(jsonOf(R"({
        "items": [{"team_id": 1001, "name": "A", "member_count": 3, "icon": "i", "owner_account_id": "o",
                   "join_mode": 1}, [], {"team_id": "t2"}],
        "has_more": true, "next_token": "n/2+", "account_id": "me"})"));
    ASSERT_EQ(page.items.size(), 2);
    // The numeric team_id becomes "1001". The owner and join mode in the reply have no place in
    // the item, yet the bad cases below show that their types are still checked.
    EXPECT_EQ(page.items[0], (JoinedTeamItem{QStringLiteral("1001"), QStringLiteral("A"), 3, QStringLiteral("i")}));
    EXPECT_EQ(page.items[1], (JoinedTeamItem{QStringLiteral("t2"), QString(), 0, QString()}));
    EXPECT_TRUE(page.hasMore);
    // The token is kept exactly as received. Encoding belongs to the request that sends it back,
    // and doing it here as well would encode it twice.
    EXPECT_EQ(page.nextToken, QStringLiteral("n/2+"));

    EXPECT_FALSE(parseJoinedTeamPage(jsonOf(R"({"next_token": ""})")).nextToken.has_value());
    const char *bad[] = {R"({"next_token": 5})", R"({"account_id": 1})", R"({"items": [{"join_mode": "1"}]})",
                         R"({"items": [{"owner_account_id": 2}]})", R"({"items": [{"member_count": "3"}]})"};
    for (const char *json : bad)
        EXPECT_THROW(parseJoinedTeamPage(jsonOf(json)), JsonParseError) << json;
}

TEST(TeamLookup, ReadsAndPath)
{
    const TeamLookup lookup = parseTeamLookup(jsonOf(R"({"team_id": 88, "name": "N", "member_count": 9,
        "join_mode": 1, "in_app": true, "already_member": 1, "icon": "u", "server_extension": "{}"})"));
    // already_member was the number 1 and reads as false, because only a JSON boolean counts. It
    // does not throw, unlike a join_mode given as text.
    EXPECT_EQ(lookup, (TeamLookup{QStringLiteral("88"), QStringLiteral("N"), 9, 1, true, false, QStringLiteral("u")}));
    EXPECT_EQ(parseTeamLookup(Json::object()), TeamLookup{});
    EXPECT_THROW(parseTeamLookup(jsonOf(R"({"customer_extension": 1})")), JsonParseError);
    EXPECT_THROW(parseTeamLookup(jsonOf(R"({"join_mode": "1"})")), JsonParseError);

    EXPECT_EQ(teamLookupPath(QStringLiteral("a b/c")), QStringLiteral("/api/v1/teams/a%20b%2Fc/lookup"));
    // The marks !*'()~-_. pass through unchanged, while + ? # and % are encoded. A character
    // outside ASCII is encoded byte by byte from its UTF-8 form, so the one below becomes three
    // escapes.
    EXPECT_EQ(teamLookupPath(QStringLiteral("x!*'()~-_.+?#%")),
              QStringLiteral("/api/v1/teams/x!*'()~-_.%2B%3F%23%25/lookup"));
    EXPECT_EQ(teamLookupPath(QStringLiteral("群")), QStringLiteral("/api/v1/teams/%E7%BE%A4/lookup"));
}

TEST(TeamJoinApplications, ListAndStrictKeys)
{
    const QList<TeamJoinApplication> apps = parseTeamJoinApplications(jsonOf(R"({"items": [
        {"id": 4, "applicant_accid": "a", "status": "accepted", "message": "hi", "team_id": 5, "decided_by": "o"},
        1, {"id": 5.9}]})"));
    ASSERT_EQ(apps.size(), 2);
    // team_id and decided_by are not part of the record, though a decided_by of the wrong type
    // still fails the parse.
    EXPECT_EQ(apps[0], (TeamJoinApplication{4, QStringLiteral("a"), QStringLiteral("accepted"), QStringLiteral("hi")}));
    EXPECT_EQ(apps[1].id, 5);
    EXPECT_TRUE(parseTeamJoinApplications(jsonOf(R"({"items": "x"})")).isEmpty());
    EXPECT_THROW(parseTeamJoinApplication(jsonOf(R"({"decided_by": 1})")), JsonParseError);
    EXPECT_THROW(parseTeamJoinApplication(jsonOf(R"({"status": 2})")), JsonParseError);
}

TEST(TeamResults, ClearAndAddLists)
{
    // The counts are lenient: 4.7 is cut to 4, and the text "2" reads as 0 without an exception.
    // In the id list, blanks are trimmed, null and blank entries dropped, and the number 7 becomes
    // "7".
    const TeamClearMessagesResult clear = TeamClearMessagesResult::fromJson(
        jsonOf(R"({"cleared": 4.7, "failed": "2", "failed_accids": [" a1 ", null, "", 7, "  "]})"));
    EXPECT_EQ(clear.cleared, 4);
    EXPECT_EQ(clear.failed, 0);
    EXPECT_EQ(clear.failedAccids, (QStringList{QStringLiteral("a1"), QStringLiteral("7")}));
    EXPECT_TRUE(TeamClearMessagesResult::fromJson(jsonOf(R"({"failed_accids": "a1"})")).failedAccids.isEmpty());

    // This list drops null and the empty text but does not trim, so " a " keeps its blanks, unlike
    // the failed ids above. An object under skipped reads as an empty list.
    const TeamMembersAddResult add =
        parseTeamMembersAdd(jsonOf(R"({"added": [" a ", null, ""], "skipped": {"b": 1}})"));
    EXPECT_EQ(add.added, QStringList{QStringLiteral(" a ")});
    EXPECT_TRUE(add.skipped.isEmpty());
    EXPECT_EQ(parseStringList(jsonOf(R"([1, true, "x"])")),
              (QStringList{QStringLiteral("1"), QStringLiteral("true"), QStringLiteral("x")}));
}

TEST(TeamLevels, LevelsAndQuotaRequests)
{
    const QList<TeamLevel> levels = parseTeamLevels(jsonOf(R"({"items": [
        {"id": 2, "name": "Gold", "rank": 3, "member_limit": 500, "badge_url": "b", "badge_display": "x"}, null]})"));
    ASSERT_EQ(levels.size(), 1);
    // badge_display is checked as text but not kept, so it is missing from the expected level.
    EXPECT_EQ(levels[0], (TeamLevel{2, QStringLiteral("Gold"), 3, 500, QStringLiteral("b")}));
    EXPECT_EQ(parseTeamLevel(Json::object()), TeamLevel{});
    EXPECT_THROW(parseTeamLevel(jsonOf(R"({"badge_display": 1})")), JsonParseError);

    const QList<TeamQuotaRequest> requests = parseTeamQuotaRequests(jsonOf(R"({"items": [
        {"id": 9, "team_id": 1001, "status": "rejected", "decision_note": "no", "applicant_accid": "a",
         "current_limit": 50, "requested_limit": 200, "reason": "r", "decided_by": "op", "target_level_id": 2}]})"));
    ASSERT_EQ(requests.size(), 1);
    // Only the id, team, status and decision note are kept. The limits, reason, applicant and
    // target level are read just for their types, so a mistyped one fails the request although no
    // field would have held it.
    EXPECT_EQ(requests[0],
              (TeamQuotaRequest{9, QStringLiteral("1001"), QStringLiteral("rejected"), QStringLiteral("no")}));
    const char *bad[] = {R"({"current_limit": "50"})", R"({"reason": 1})", R"({"target_level_id": "2"})",
                         R"({"applicant_accid": []})", R"({"decision_note": false})"};
    for (const char *json : bad)
        EXPECT_THROW(parseTeamQuotaRequest(jsonOf(json)), JsonParseError) << json;
}

} // namespace
} // namespace orvane

/*
 * Checks how a team's JSON becomes a TeamProfile and what is then derived from it: member roles,
 * the lock state and its notice, the card switch and the speaking windows. Most tests feed a JSON
 * literal through parseTeamProfile and compare fields or the result of a derived method. Two kinds
 * of key are told apart: strict ones throw JsonParseError on a wrong type, while lenient ones fall
 * back to a default or to no value.
 */
#include "core/base/core_time.h"
#include "core/base/json_read.h"
#include "core/records/team_profile.h"

#include "scoped_time_zone.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Json::parse reads the text first, so a literal with broken syntax fails there and never reaches
// parseTeamProfile.
TeamProfile teamProfileOf(const char *json)
{
    return parseTeamProfile(Json::parse(json));
}

TEST(TeamProfile, EmptyReplyTakesEveryDefault)
{
    const TeamProfile p = parseTeamProfile(Json::object());
    // Equality with TeamProfile{} shows that the parser adds no defaults of its own. The checks
    // below pin the actual values, such as an invite mode of 1 and a limit of 50, because the
    // equality alone would still hold if a default were changed.
    EXPECT_EQ(p, TeamProfile{});
    EXPECT_EQ(p.memberCount, 0);
    EXPECT_EQ(p.inviteMode, 1);
    EXPECT_EQ(p.memberLimit, 50);
    EXPECT_FALSE(p.avatarUrl.has_value());
    EXPECT_FALSE(p.levelId.has_value());
    EXPECT_FALSE(p.speakWindowStart.has_value());
    EXPECT_TRUE(p.effectiveSpeakWindows().isEmpty());
    EXPECT_EQ(p.teamLock(), TeamLockState::None);
    // A reply whose data is no object reads as an empty one.
    EXPECT_EQ(parseTeamProfile(Json::array({1, 2})), TeamProfile{});
}

TEST(TeamProfile, ReadsAFullTeam)
{
    // Mixes the accepted forms in one reply: roles as a number, as a word with blanks and
    // capitals, and missing; a span as a two-element array; and a null badge_url, which counts as
    // absent although a number there would throw.
    const TeamProfile p = teamProfileOf(R"({
        "team_id": "t88", "name": "Crew", "owner_accid": "ov000001", "conversation_id": 7001,
        "members": [{"accid": "ov000001", "role": 1, "team_nick": "Boss"}, 5,
                    {"accid": "a2", "role": " ADMIN ", "chat_banned": true}, {"accid": "a3"}],
        "avatar_url": "https://x/a.png", "group_read_available": true, "announcement": "hi",
        "my_announcement_seen_hash": "0123456789ABCDEF", "chat_banned_mode": 1, "invite_mode": 2,
        "member_limit": 200, "level_id": 3, "level_name": "Gold", "quota_overflow": "whatever",
        "speak_windows": [[540, 1080]], "join_mode": 0, "badge_url": null})");
    EXPECT_EQ(p.teamId, QStringLiteral("t88"));
    EXPECT_EQ(p.memberCount, 3); // from the parsed members, the non-object skipped
    EXPECT_EQ(p.conversationId, 7001);
    ASSERT_EQ(p.members.size(), 3);
    EXPECT_EQ(p.members[0].role, QStringLiteral("owner"));
    EXPECT_EQ(p.members[0].teamNick, QStringLiteral("Boss"));
    EXPECT_FALSE(p.members[0].nickname.has_value());
    EXPECT_EQ(p.members[1].role, QStringLiteral("manager"));
    EXPECT_TRUE(p.members[1].chatBanned);
    EXPECT_EQ(p.members[2].role, QStringLiteral("member"));
    EXPECT_TRUE(p.groupReadAvailable);
    // The hash arrived in capitals and is stored in lower case, so later comparisons need not care
    // about case.
    EXPECT_EQ(p.seenAnnouncementHash, QStringLiteral("0123456789abcdef"));
    EXPECT_EQ(p.levelId, 3);
    EXPECT_EQ(p.speakWindows, (QList<SpeakSpan>{{540, 1080}}));
    EXPECT_FALSE(p.intro.has_value());
}

TEST(TeamProfile, StrictKeysFailWithTheKeyNamed)
{
    // Strictness reaches into nested objects too: a numeric accid in one member, or a text start
    // in one span, fails the whole profile instead of skipping that entry.
    const char *bad[] = {
        R"({"team_id": 42})",          R"({"name": ["x"]})",           R"({"member_count": "3"})",
        R"({"members": [{"accid": 1}]})", R"({"speak_window_start": "600"})",
        R"({"speak_windows": [{"start": "540", "end": 600}]})",        R"({"badge_url": 1})",
        R"({"join_mode": "open"})",    R"({"level_rank": true})",      R"({"customer_extension": {}})",
    };
    for (const char *json : bad)
        EXPECT_THROW(teamProfileOf(json), JsonParseError) << json;
    // EXPECT_THROW cannot look inside the exception, so this case catches it by hand to check that
    // both key() and the message name the offending key.
    try {
        teamProfileOf(R"({"team_id": 42})");
        FAIL();
    } catch (const JsonParseError &e) {
        EXPECT_EQ(e.key(), QStringLiteral("team_id"));
        EXPECT_TRUE(e.message().contains(QStringLiteral("team_id")));
    }
}

TEST(TeamProfile, MemberRoles)
{
    struct RoleCase
    {
        Json value;
        const char *role;
    };
    // Numbers lose their fraction, so 1.9 counts as 1 and gives owner. Words are trimmed and
    // matched without regard to case. Anything unrecognised ends as member, the role with the
    // fewest rights; that includes the text "1" and the boolean true, neither of which is taken
    // for the number 1.
    const RoleCase cases[] = {
        {1, "owner"},       {2, "manager"},        {3, "member"},     {0, "member"},     {1.9, "owner"},
        {" ADMIN ", "manager"}, {"群主", "owner"}, {"管理员", "manager"}, {"creator", "owner"},
        {"group_owner", "owner"}, {"administrator", "manager"}, {true, "member"}, {nullptr, "member"},
        {Json::object(), "member"}, {"1", "member"},
    };
    for (const RoleCase &c : cases)
        EXPECT_EQ(teamMemberRoleOf(c.value), QString::fromUtf8(c.role)) << c.value.dump();
}

TEST(TeamProfile, WhoMayWipeTheTeamMemory)
{
    // The word as given: "admin" is a spelling teamMemberRoleOf turns into "manager", never
    // a role in its own right here.
    const struct
    {
        // Surrounding blanks, tabs and newlines are ignored, but case is not: " owner " may wipe
        // and "Owner" may not. A raw word from the server therefore has to pass through
        // teamMemberRoleOf first.
        const char *role;
        bool may;
    } cases[] = {{" owner ", true}, {"manager", true}, {"\tmanager\n", true}, {"admin", false},
                 {"Owner", false},   {"member", false}, {"", false}};
    for (const auto &c : cases)
        EXPECT_EQ(canWipeTeamMemory(QString::fromUtf8(c.role)), c.may) << c.role;
}

TEST(TeamLock, PrecedenceOfTheMarks)
{
    struct LockCase
    {
        const char *json;
        TeamLockState lock;
    };
    // A recognised status decides alone, so "normal" gives None even with frozen and ban_status
    // set. An unknown or non-text status is passed over, then ban_status is looked at before the
    // frozen marks. ban_status accepts 1, "1" and 1.7 (cut to 1) but not 2; a frozen_at time is
    // enough by itself, while frozen must be a real boolean.
    const LockCase cases[] = {
        {R"({"status": "deleted", "ban_status": 1, "frozen": true})", TeamLockState::Deleted},
        {R"({"status": "FROZEN ", "ban_status": 1})", TeamLockState::Frozen},
        {R"({"status": "banned", "frozen": true})", TeamLockState::Banned},
        {R"({"status": "normal", "frozen": true, "ban_status": 1})", TeamLockState::None},
        {R"({"status": "weird", "ban_status": "1"})", TeamLockState::Banned},
        {R"({"ban_status": 1, "frozen": true})", TeamLockState::Banned},
        {R"({"ban_status": 2, "frozen": false})", TeamLockState::None},
        {R"({"frozen_at": "2024-03-01T00:00:00Z"})", TeamLockState::Frozen},
        {R"({"frozen": "true"})", TeamLockState::None},
        {R"({"status": 3, "ban_status": 1.7})", TeamLockState::Banned},
        {R"({})", TeamLockState::None},
    };
    // Comparing the texts instead of the enum values makes a failure print readable state names.
    for (const LockCase &c : cases)
        EXPECT_EQ(teamLockStateText(teamProfileOf(c.json).teamLock()), teamLockStateText(c.lock)) << c.json;
}

TEST(TeamLock, NoticeTexts)
{
    // The thaw date is written in local time, so the zone is fixed here; otherwise the expected
    // day would depend on the machine running the test.
    test::ScopedTimeZone zone(test::kTzChina);
    EXPECT_FALSE(teamLockNoticeText(TeamLockState::None, {}).has_value());
    // An empty time leaves out the bracketed thaw date, as the two Frozen notices below show.
    EXPECT_EQ(teamLockNoticeText(TeamLockState::Banned, {}), QStringLiteral("该群已被管理员封禁，成员无法发言"));
    EXPECT_EQ(teamLockNoticeText(TeamLockState::Frozen, {}), QStringLiteral("该群已被冻结，成员暂时无法发言"));
    // 20:00 UTC on the 6th is already the 7th in UTC+8.
    EXPECT_EQ(teamLockNoticeText(TeamLockState::Frozen, utcInstant(2024, 3, 6, 20)),
              QStringLiteral("该群已被冻结，成员暂时无法发言（预计 3 月 7 日自动解冻）"));
    EXPECT_EQ(teamLockNoticeText(TeamLockState::Deleted, {}), QStringLiteral("群已删除"));
    EXPECT_EQ(teamLockStateText(TeamLockState::Frozen), QStringLiteral("TeamLockState.frozen"));
}

TEST(TeamProfile, SeenAnnouncementHash)
{
    EXPECT_EQ(teamProfileOf(R"({"my_announcement_seen_hash": " ABCDEF0123456789 "})").seenAnnouncementHash,
              QStringLiteral("abcdef0123456789"));
    // A hash needs exactly 16 hex digits. These have 15, then 17, then a g among 16, then a number
    // instead of text. Each is dropped without an exception, unlike the strict keys.
    for (const char *json : {R"({"my_announcement_seen_hash": "0123456789abcde"})",
                             R"({"my_announcement_seen_hash": "0123456789abcdef0"})",
                             R"({"my_announcement_seen_hash": "0123456789abcdeg"})",
                             R"({"my_announcement_seen_hash": 1234567890123456})"})
        EXPECT_FALSE(teamProfileOf(json).seenAnnouncementHash.has_value()) << json;
}

TEST(TeamProfile, CardSwitch)
{
    // With no profile loaded the card counts as disabled, the same answer as for an unreadable
    // extension.
    EXPECT_TRUE(teamCardDisabledOf(nullptr));
    struct CardCase
    {
        const char *extension;
        bool disabled;
    };
    // Only a zero, as a number or as the text "0", switches the card on. Even false leaves it
    // disabled, and so does the last case, whose value is 0 but whose closing brace is missing, so
    // the text does not parse.
    const CardCase cases[] = {
        {R"({"card_disabled": 0})", false},  {R"({"card_disabled": 0.0})", false},
        {R"({"card_disabled": "0"})", false}, {R"({"card_disabled": 1})", true},
        {R"({"card_disabled": "1"})", true}, {R"({"card_disabled": false})", true},
        {R"({"card_disabled": null})", true}, {R"({"other": 0})", true},
        {R"([0])", true},                    {"not json", true},
        {"   ", true},                       {R"({"card_disabled": 0)", true},
    };
    for (const CardCase &c : cases) {
        TeamProfile p;
        // The extension is JSON held as text inside the profile, so it is parsed when the switch
        // is asked for and its syntax errors must be absorbed there.
        p.serverExtension = QString::fromUtf8(c.extension);
        EXPECT_EQ(teamCardDisabledOf(&p), c.disabled) << c.extension;
    }
}

TEST(TeamProfile, EffectiveAndSameWindows)
{
    // The single start and end pair stands in when the list is empty, without being copied into
    // speakWindows. A span whose ends are equal, 600 to 600, is kept, not discarded.
    const TeamProfile legacy = teamProfileOf(R"({"speak_window_start": 600, "speak_window_end": 600})");
    EXPECT_TRUE(legacy.speakWindows.isEmpty());
    EXPECT_EQ(legacy.effectiveSpeakWindows(), (QList<SpeakSpan>{{600, 600}}));

    // An explicitly empty list behaves like a missing one: the pair 1320 to 360 still applies,
    // with its end before its start.
    const TeamProfile listed = teamProfileOf(R"({"speak_windows": [], "speak_window_start": 1320, "speak_window_end": 360})");
    EXPECT_TRUE(listed.speakWindows.isEmpty());
    EXPECT_EQ(listed.effectiveSpeakWindows(), (QList<SpeakSpan>{{1320, 360}}));

    // The comparison goes by position, so the same two spans in another order count as different.
    // The array and object spellings parse to equal spans, which makes a and c the same.
    const TeamProfile a = teamProfileOf(R"({"speak_windows": [[60, 120], [600, 700]]})");
    const TeamProfile b = teamProfileOf(R"({"speak_windows": [[600, 700], [60, 120]]})");
    const TeamProfile c = teamProfileOf(R"({"speak_windows": [{"start": 60, "end": 120}, {"start": 600, "end": 700}]})");
    EXPECT_FALSE(a.sameSpeakWindows(b));
    EXPECT_TRUE(a.sameSpeakWindows(c));
}

} // namespace
} // namespace orvane

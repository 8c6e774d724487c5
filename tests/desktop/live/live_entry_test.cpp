/*
 * Checks how a conversation becomes a list entry: the time text beside it, and its title, avatar,
 * preview and key. The time cases run against one fixed local now. The entry cases go through an
 * official account, a person and a team with one shared context, so that only the row decides the
 * outcome.
 */
#include "core/records/conversation_summary.h"
#include "desktop/live/dsk_list_entry.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Gives microseconds since the epoch for a local wall-clock time; Qt counts in milliseconds, hence
// the factor of 1000. Local time keeps the expected texts the same in whatever zone the test runs.
Instant localInstant(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime).toMSecsSinceEpoch() * 1000;
}

TEST(DskConversationWhen, TodayShowsTheClockAndOtherDaysTheDate)
{
    // The calendar day decides, not the distance in time. 23:59 on the same day is still ahead of
    // this now and shows the clock, while 23:59 the evening before is under 16 hours back and
    // shows 3/6.
    const Instant now = localInstant(2026, 3, 7, 15, 40);
    const struct
    {
        std::optional<Instant> at;
        const char *text;
    } cases[] = {
        {std::nullopt, ""},
        {localInstant(2026, 3, 7, 0, 5), "00:05"},
        {localInstant(2026, 3, 7, 23, 59), "23:59"},
        {localInstant(2026, 3, 6, 23, 59), "3/6"},
        {localInstant(2025, 12, 31, 9, 0), "12/31"},
        {localInstant(2025, 3, 7, 15, 40), "3/7"}, // the same day a year ago is not today
    };
    for (const auto &c : cases)
        EXPECT_EQ(dskConversationWhen(c.at, now), QString::fromUtf8(c.text)) << c.text;
}

TEST(DskEntryFromConversation, TheOfficialAccountShowsItsTitleAndNoAvatar)
{
    DskEntryContext context;
    // Trims and lowers the id before comparing, so CS1 counts as official although the row spells
    // it in capitals.
    context.isOfficial = [](const QString &accid) { return accid.trimmed().toLower() == QStringLiteral("cs1"); };

    ConversationSummary official;
    official.id = 4;
    official.peer.accid = QStringLiteral("CS1");
    official.peer.nickname = QStringLiteral("小助手");
    const DskListEntry entry =
        dskEntryFromConversation(official, QStringLiteral("https://a.example/cs.jpg"), {}, context);
    // The fixed title wins over the nickname, and the avatar passed in is dropped.
    EXPECT_EQ(entry.title, QStringLiteral("官方客服"));
    EXPECT_EQ(entry.avatarUrl, std::nullopt);
    // With no last message the preview falls back to this word.
    EXPECT_EQ(entry.preview, QStringLiteral("好友"));
    // The key keeps the spelling of the row's own id; the lowering is for the official check only.
    EXPECT_EQ(entry.key, QStringLiteral("p:CS1"));

    // Copied from the official row, so the nickname is the same and the id alone makes it show.
    ConversationSummary person = official;
    person.peer.accid = QStringLiteral("ov2");
    person.lastBody = QStringLiteral("  在吗 ");
    const DskListEntry other = dskEntryFromConversation(person, QStringLiteral("https://a.example/2.jpg"), {}, context);
    EXPECT_EQ(other.title, QStringLiteral("小助手"));
    EXPECT_EQ(other.avatarUrl, QStringLiteral("https://a.example/2.jpg"));
    // The blanks around the body are trimmed.
    EXPECT_EQ(other.preview, QStringLiteral("在吗"));

    ConversationSummary team;
    team.id = 5;
    team.peer.convType = QStringLiteral("team");
    team.peer.teamId = QStringLiteral("cs1"); // a team id is never an official account
    team.peer.memberCount = 3;
    const QList<TeamAvatarFace> faces{{QStringLiteral("周"), std::nullopt}};
    const DskListEntry group = dskEntryFromConversation(team, QStringLiteral("https://a.example/t.jpg"), faces, context);
    // The team has neither a name nor a last message, so title and preview both fall back to the
    // same word.
    EXPECT_EQ(group.title, QStringLiteral("群聊"));
    EXPECT_EQ(group.preview, QStringLiteral("群聊"));
    EXPECT_EQ(group.avatarUrl, QStringLiteral("https://a.example/t.jpg"));
    EXPECT_EQ(group.faces, faces);
    EXPECT_EQ(group.memberCount, 3);
}

} // namespace
} // namespace orvane::test

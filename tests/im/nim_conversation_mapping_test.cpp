/*
 * Tests how conversation data from NIM becomes the program's conversation rows, and the helpers
 * that sort those rows and work out their team ids. Small builders make the input, and each test
 * calls the mapping functions directly, with no SDK or session. The id text `account|type|target`
 * runs through most of it: it decides the kind of row, its peer and its stable negative id. The
 * team id candidates drawn from it in turn decide whether a stale team row is hidden.
 */
#include "im/read/nim_conversation_mapping.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

NimConversationFields convFields(const QString &id)
{
    NimConversationFields fields;
    fields.conversationId = id;
    fields.selfAccid = QStringLiteral("ov1");
    return fields;
}

ConversationSummary convRow(qint64 id, std::optional<Instant> lastAt, bool stickTop = false)
{
    ConversationSummary summary;
    summary.id = id;
    summary.lastAt = lastAt;
    summary.stickTop = stickTop;
    return summary;
}

ConversationSummary convTeamRow(const std::optional<QString> &teamId, const QString &nimId)
{
    ConversationSummary summary;
    // The id is derived from the NIM id just as in a mapped row, so the same text gives the same
    // row id.
    summary.id = stableNegativeId(nimId);
    summary.peer.convType = QStringLiteral("team");
    summary.peer.teamId = teamId;
    summary.nimConversationId = nimId;
    return summary;
}

TEST(NimConversationMapping, OneToOneRowsNeverShowABareAccountIdAsName)
{
    NimConversationFields fields = convFields("ov1|1|ov2");
    fields.name = QStringLiteral("ov2");
    auto mapped = conversationFromNim(fields);
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->peer.convType, QStringLiteral("p2p"));
    EXPECT_EQ(mapped->peer.accid, QStringLiteral("ov2"));
    // A name equal to the peer's account id counts as no name, which leaves it to the caller to
    // choose what to show.
    EXPECT_EQ(mapped->peer.nickname, std::nullopt);
    // The id is a hash made negative. It starts at 17, and each character takes it to hash * 31 +
    // code, kept below 2^31. The same text must go on giving the same number.
    EXPECT_EQ(mapped->id, -1525556381);

    fields.name = QStringLiteral("  Ann ");
    EXPECT_EQ(conversationFromNim(fields)->peer.nickname, QStringLiteral("Ann"));
    // An id that does not parse gives no row at all, so callers have to check the result.
    EXPECT_FALSE(conversationFromNim(convFields("ov1|x|ov2")));
    EXPECT_FALSE(conversationFromNim(convFields("")));
}

TEST(NimConversationMapping, TeamRowsCarryTheTeamIdAndAStableNegativeId)
{
    NimConversationFields fields = convFields("ov1|2|t9");
    fields.unread = -3;
    fields.lastTime = 1'700'000'000'000;
    fields.lastServerMsgId = QStringLiteral("77");
    const auto mapped = conversationFromNim(fields);
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->peer.convType, QStringLiteral("team"));
    EXPECT_EQ(mapped->peer.accid, QString());
    EXPECT_EQ(mapped->peer.teamId, QStringLiteral("t9"));
    EXPECT_EQ(mapped->peer.name, std::nullopt);
    EXPECT_EQ(mapped->peer.memberCount, std::nullopt);
    EXPECT_EQ(mapped->id, -534157042);
    // A negative unread count is raised to 0.
    EXPECT_EQ(mapped->unread, 0);
    // NIM gives milliseconds and rows hold microseconds, hence the factor of 1000.
    EXPECT_EQ(mapped->lastAt, 1'700'000'000'000'000);
    EXPECT_EQ(mapped->nimConversationId, QStringLiteral("ov1|2|t9"));
    EXPECT_EQ(mapped->lastServerMsgId, QStringLiteral("77"));
    // With no characters to add, the hash is its starting value 17, made negative.
    EXPECT_EQ(stableNegativeId(QString()), -17);
}

TEST(NimConversationMapping, TheLastBodyFollowsRecallKindAndPresence)
{
    struct Case
    {
        bool present;
        QString kind;
        std::optional<QString> text;
        bool recalled;
        QString body;
    };
    // A recall wins over the kind, so a recalled image does not read as an image. With no message
    // present the body is empty. Otherwise trimmed text is used, and blank or absent text gives
    // way to the placeholder of the kind.
    const Case cases[] = {
        {true, "image", std::nullopt, true, "已撤回"},
        {false, "text", std::nullopt, false, ""},
        {true, "notice", QStringLiteral("  "), false, "[群通知]"},
        {true, "video", std::nullopt, false, "[视频]"},
        {true, "text", QStringLiteral(" hi "), false, "hi"},
    };
    for (const Case &c : cases) {
        NimConversationFields fields = convFields("ov1|1|ov2");
        fields.messagePresent = c.present;
        fields.lastKind = c.kind;
        fields.lastText = c.text;
        fields.recalled = c.recalled;
        EXPECT_EQ(conversationFromNim(fields)->lastBody, c.body) << c.kind.toStdString();
    }
}

TEST(NimConversationMapping, SortingPutsStickTopFirstThenNewerThenSmallerId)
{
    const Instant today = 1'700'000'000'000'000;
    // The `LL` matters: the product is 31,536,000,000,000, which is more than a 32-bit int holds.
    const Instant lastYear = today - 365LL * 24 * 3600 * 1'000'000;
    const QList<ConversationSummary> rows{
        convRow(3, today),
        convRow(7, std::nullopt),
        convRow(-5, today + 999), // the same whole millisecond as `today`
        convRow(9, lastYear, true),
        convRow(4, today + 1000),
    };
    QList<qint64> order;
    for (const ConversationSummary &r : sortConversations(rows))
        order.append(r.id);
    // Row 9 is stuck to the top although it is a year old. Row 4 is one millisecond newer than the
    // next two. Rows -5 and 3 share a millisecond, so the smaller id goes first. Row 7 has no time
    // and comes last.
    EXPECT_EQ(order, (QList<qint64>{9, 4, -5, 3, 7}));
    EXPECT_EQ(rows.first().id, 3) << "the input stays as it was";
    EXPECT_EQ(compareConversationRecency(convRow(1, today), convRow(1, today)), 0);
}

TEST(NimConversationMapping, CanonicalTeamIds)
{
    EXPECT_EQ(canonicalTeamId(QStringLiteral("t88")), QStringLiteral("t88"));
    EXPECT_EQ(canonicalTeamId(QStringLiteral("  t88 ")), QStringLiteral("t88"));
    EXPECT_EQ(canonicalTeamId(QStringLiteral("ov1|2|t88")), QStringLiteral("t88"));
    EXPECT_EQ(canonicalTeamId(QStringLiteral("ov1|3|t88")), QStringLiteral("t88"));
    // Types 2 and 3 are reduced to their target. A one-to-one id has no team in it and is returned
    // whole.
    EXPECT_EQ(canonicalTeamId(QStringLiteral("ov1|1|ov2")), QStringLiteral("ov1|1|ov2"));
    EXPECT_EQ(canonicalTeamId(Json(12.0)), QStringLiteral("12"));
    EXPECT_EQ(canonicalTeamId(QStringLiteral("ov1|2|ov1"), QStringLiteral("ov1")), QStringLiteral("ov1"));
    // Given the own account, the other part is the team, even when it stands first.
    EXPECT_EQ(canonicalTeamId(QStringLiteral("t9|2|ov1"), QStringLiteral("ov1")), QStringLiteral("t9"));
    EXPECT_EQ(canonicalTeamId(QStringLiteral("  ")), std::nullopt);
    EXPECT_EQ(canonicalTeamId(Json()), std::nullopt);
}

TEST(NimConversationMapping, TeamIdCandidates)
{
    EXPECT_EQ(teamIdCandidates(convTeamRow(std::nullopt, "ov1|2|t9"), QStringLiteral("ov1")), QStringList{"t9"});
    // Without an own account either outer part could be the team, so both are offered in their
    // order.
    EXPECT_EQ(teamIdCandidates(convTeamRow(std::nullopt, "ov1|2|t9")), (QStringList{"ov1", "t9"})) << "no own account to skip";
    // A team id on the row itself, once trimmed, is used alone, and the conversation id adds
    // nothing to it.
    EXPECT_EQ(teamIdCandidates(convTeamRow(QStringLiteral(" t5 "), "ov1|2|t9"), QStringLiteral("ov1")), QStringList{"t5"});
    EXPECT_EQ(teamIdCandidates(convTeamRow(std::nullopt, "t7|2|t9"), QStringLiteral("ov1")), (QStringList{"t7", "t9"}));
    // Text that is not a three-part id is taken as the team id itself.
    EXPECT_EQ(teamIdCandidates(convTeamRow(std::nullopt, "legacy"), QStringLiteral("ov1")), QStringList{"legacy"});
    EXPECT_TRUE(teamIdCandidates(convTeamRow(std::nullopt, " "), QStringLiteral("ov1")).isEmpty());
}

TEST(NimConversationMapping, StaleTeamRowsAreHiddenOnceTheStaleSetIsLoaded)
{
    const auto contains = [](const QString &id) { return id == QLatin1String("t9"); };
    const ConversationSummary stale = convTeamRow(std::nullopt, "ov1|2|t9");
    const ConversationSummary fresh = convTeamRow(std::nullopt, "ov1|2|t5");
    // Built as a team row and then turned into a one-to-one row, to show that the kind of the peer
    // exempts it.
    ConversationSummary person = convTeamRow(std::nullopt, "ov1|1|ov2");
    person.peer.convType = QStringLiteral("p2p");

    // The third argument marks a reconciled read, the last one says that the stale set is loaded.
    // Until it is loaded, only reconciled team rows are shown.
    EXPECT_TRUE(teamRowHiddenByTombstone(contains, fresh, false, "ov1", false)) << "waits for the stale set";
    EXPECT_FALSE(teamRowHiddenByTombstone(contains, stale, true, "ov1", false)) << "a reconciled read is shown";
    EXPECT_TRUE(teamRowHiddenByTombstone(contains, stale, true, "ov1", true));
    EXPECT_FALSE(teamRowHiddenByTombstone(contains, fresh, false, "ov1", true));
    // A team row that yields no team id cannot be checked against the set, so it is hidden.
    EXPECT_TRUE(teamRowHiddenByTombstone(contains, convTeamRow(std::nullopt, ""), true, "ov1", true)) << "no candidates";
    EXPECT_FALSE(teamRowHiddenByTombstone(contains, person, false, "ov1", false));
}

} // namespace
} // namespace orvane::test

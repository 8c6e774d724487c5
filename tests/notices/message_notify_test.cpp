/*
 * Checks how a tapped message notification becomes a conversation to open. Tap arguments go in as
 * a variant map, messageNotifyTargetFromArgs turns them into an id with a kind or into nothing, a
 * target becomes a conversation seed, and a router holds the newest target until someone takes it.
 * The first test covers the reading rules that the router test then relies on.
 */
#include "notices/message_notify.h"

#include <QVariantMap>
#include <gtest/gtest.h>

namespace orvane {
namespace {

QVariantMap tap(QVariant sessionId, QVariant sessionType, QVariant extra = {})
{
    // Both fields go in even when a value is invalid, so the "no type" case has the key with an
    // invalid value rather than no key at all.
    QVariantMap args{{QStringLiteral("sessionId"), sessionId}, {QStringLiteral("sessionType"), sessionType}};
    if (extra.isValid())
        args.insert(QStringLiteral("extra"), extra);
    return args;
}

TEST(MessageNotifyParse, TapArgumentsGiveATargetOrNothing)
{
    using K = MessageNotifyKind;
    struct Case
    {
        const char *what;
        QVariant args;
        std::optional<MessageNotifyTarget> expected;
    };
    const QString abc = QStringLiteral("abc");
    // Extra is JSON text whose map beats the plain fields: "zzz" with type 0 loses to "abc" with
    // type 1. A type given as text is read as a number or as an exact name. The number 1.9 becomes
    // 1, a team, while 2 has no kind and gives no target.
    const std::vector<Case> cases = {
        {"extra wins, trimmed, number 1 is a team",
         tap(QStringLiteral("zzz"), 0, QStringLiteral(R"([{"sessionId":" abc ","sessionType":1}])")),
         MessageNotifyTarget{abc, K::team}},
        {"blank extra falls to the fields, text 0 is p2p", tap(abc, QStringLiteral("0"), QStringLiteral("  ")),
         MessageNotifyTarget{abc, K::p2p}},
        {"extra that gives nothing falls to the fields", tap(abc, QStringLiteral("team"), QStringLiteral("not json")),
         MessageNotifyTarget{abc, K::team}},
        {"5 is a super team", tap(abc, 5), MessageNotifyTarget{abc, K::superTeam}},
        {"superTeam by name", tap(abc, QStringLiteral("superTeam")), MessageNotifyTarget{abc, K::superTeam}},
        {"a fraction is truncated", tap(abc, 1.9), MessageNotifyTarget{abc, K::team}},
        {"2 is nothing", tap(abc, 2), std::nullopt},
        {"names are exact", tap(abc, QStringLiteral("P2P")), std::nullopt},
        {"no type", tap(abc, QVariant()), std::nullopt},
        {"blank id", tap(QStringLiteral("  "), 0), std::nullopt},
        {"a numeric id is no text", tap(42, 0), std::nullopt},
        {"extra list of no map", tap(QVariant(), 0, QStringLiteral("[1]")), std::nullopt},
        {"not a map", QVariant(QStringLiteral("abc")), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(messageNotifyTargetFromArgs(c.args), c.expected) << c.what;
}

TEST(MessageNotifyRoute, SeedsCarryTheConversationTheTapNamed)
{
    // A super team gets the conversation type "team" but a 3 in the middle of the SDK id, where a
    // person has 1. The 5 of the tap arguments does not appear there.
    const ConversationSummary team =
        conversationSeedForMessageNotify(QStringLiteral("me"), {QStringLiteral("t9"), MessageNotifyKind::superTeam});
    EXPECT_EQ(team.id, 0);
    EXPECT_EQ(team.peer.convType, QStringLiteral("team"));
    EXPECT_TRUE(team.peer.accid.isEmpty());
    EXPECT_EQ(team.peer.teamId, QStringLiteral("t9"));
    EXPECT_EQ(team.nimConversationId, QStringLiteral("me|3|t9"));

    const ConversationSummary person =
        conversationSeedForMessageNotify(QStringLiteral("me"), {QStringLiteral("bob"), MessageNotifyKind::p2p});
    EXPECT_EQ(person.peer.convType, QStringLiteral("p2p"));
    EXPECT_EQ(person.peer.accid, QStringLiteral("bob"));
    EXPECT_EQ(person.nimConversationId, QStringLiteral("me|1|bob"));
    EXPECT_EQ(person.unread, 0);
    EXPECT_FALSE(person.stickTop);
}

TEST(MessageNotifyRouterTest, KeepsOnlyTheNewestTargetUntilTaken)
{
    MessageNotifyRouter router;
    int changes = 0;
    QObject::connect(&router, &MessageNotifyRouter::changed, [&] { ++changes; });
    router.note(tap(QStringLiteral("a"), 0));
    router.note(QVariant(QStringLiteral("junk"))); // ignored quietly
    router.note(tap(QStringLiteral("b"), 1));
    // Two valid taps make two signals; the junk between them makes none.
    EXPECT_EQ(changes, 2);
    // Taking empties the router, so one tap cannot open its conversation twice. The extra
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(router.take(), (MessageNotifyTarget{QStringLiteral("b"), MessageNotifyKind::team}));
    EXPECT_EQ(router.take(), std::nullopt);
}

} // namespace
} // namespace orvane

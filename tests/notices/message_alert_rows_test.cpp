/*
 * These tables pin down the rules that decide whether a refreshed conversation row brought a new
 * message. One rule finds the row's earlier state in the previous list, and another compares the
 * two states. Its expected answers agree with the separate rules for whether the last message
 * moved on and whether the user sent it. Rows are built by small helpers, and each case changes
 * just the fields its rule depends on.
 */
#include "notices/message_alert_rows.h"

#include <gtest/gtest.h>
#include <vector>

namespace orvane {
namespace {

// Fields not set here keep their defaults, so a case that needs an IM id, a message or an unread
// count has to add it.
ConversationSummary personRow(qint64 id, const QString &accid, std::optional<QString> nickname = std::nullopt)
{
    ConversationSummary row;
    row.id = id;
    row.peer.convType = QStringLiteral("p2p");
    row.peer.accid = accid;
    row.peer.nickname = std::move(nickname);
    return row;
}

ConversationSummary teamRow(qint64 id, const QString &name)
{
    ConversationSummary row;
    row.id = id;
    row.peer.convType = QStringLiteral("team");
    row.peer.name = name;
    return row;
}

// The row is taken by value, so the change lands on a copy and a shared base row stays the same
// for the next case.
template <typename Change>
ConversationSummary with(ConversationSummary row, Change change)
{
    change(row);
    return row;
}

TEST(MessageAlertRows, PreviousConversationMatchesByIdThenByImConversationId)
{
    const ConversationSummary a = with(personRow(1, QStringLiteral("a")),
                                       [](auto &r) { r.nimConversationId = QStringLiteral("p2p|a"); });
    // The negative id lets a case show a row whose id changes from -7 to 42 while its IM id stays
    // p2p|b. It must still be found.
    const ConversationSummary b = with(personRow(-7, QStringLiteral("b")),
                                       [](auto &r) { r.nimConversationId = QStringLiteral("p2p|b"); });
    // This row's IM id is empty, like the one in the case that must find nothing. If two empty ids
    // counted as equal, -8 would come back.
    const ConversationSummary blank = with(personRow(-8, QStringLiteral("c")),
                                           [](auto &r) { r.nimConversationId = QString(); });
    const QList<ConversationSummary> before{a, b, blank};

    struct Case
    {
        const char *name;
        ConversationSummary row;
        std::optional<qint64> found;
    };
    const std::vector<Case> cases = {
        {"same id", personRow(1, QStringLiteral("x")), 1},
        {"new product id, same IM id",
         with(personRow(42, QStringLiteral("b")), [](auto &r) { r.nimConversationId = QStringLiteral("p2p|b"); }), -7},
        {"the id wins over the IM id",
         with(personRow(1, QStringLiteral("b")), [](auto &r) { r.nimConversationId = QStringLiteral("p2p|b"); }), 1},
        {"an empty IM id matches nothing",
         with(personRow(43, QStringLiteral("c")), [](auto &r) { r.nimConversationId = QString(); }), std::nullopt},
        {"no IM id", personRow(44, QStringLiteral("d")), std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<ConversationSummary> found = previousConversation(before, c.row);
        // Only ids are compared. They are unique in the list, so the id tells which row was
        // picked, and nullopt means none was.
        EXPECT_EQ(found ? std::optional<qint64>(found->id) : std::nullopt, c.found) << c.name;
    }
    EXPECT_FALSE(previousConversation({}, a));
}

TEST(MessageAlertRows, MessageAdvancedTable)
{
    const auto row = [](std::optional<QString> serverId, std::optional<Instant> at, std::optional<QString> body) {
        ConversationSummary r = personRow(1, QStringLiteral("a"));
        r.lastServerMsgId = std::move(serverId);
        r.lastAt = at;
        r.lastBody = std::move(body);
        return r;
    };
    const QString s1 = QStringLiteral("100"), s2 = QStringLiteral("101");
    const QString hi = QStringLiteral("hi"), yo = QStringLiteral("yo");
    struct Case
    {
        const char *name;
        ConversationSummary previous;
        ConversationSummary now;
        bool advanced;
    };
    // A different, non-empty server id settles it, even with an older time (5 after 10). Otherwise
    // a later time counts, as does a time where there was none. Failing that, changed text counts,
    // unless the new text is empty. So the same id with time 5 and "yo" is an advance, while an
    // empty id with equal time and text is not.
    const std::vector<Case> cases = {
        {"a new server id", row(s1, 10, hi), row(s2, 10, hi), true},
        {"a new server id, an older time", row(s1, 10, hi), row(s2, 5, hi), true},
        {"same server id, later time", row(s1, 10, hi), row(s1, 11, hi), true},
        {"same server id, older time, other text", row(s1, 10, hi), row(s1, 5, yo), true},
        {"same server id, same time, same text", row(s1, 10, hi), row(s1, 10, hi), false},
        {"an empty server id falls to the time", row(s1, 10, hi), row(QString(), 10, hi), false},
        {"a time where there was none", row(std::nullopt, std::nullopt, hi), row(std::nullopt, 1, hi), true},
        {"no time, other text", row(std::nullopt, 10, hi), row(std::nullopt, std::nullopt, yo), true},
        {"no time, empty text", row(std::nullopt, 10, hi), row(std::nullopt, std::nullopt, QString()), false},
        {"nothing at all", row(std::nullopt, std::nullopt, std::nullopt), row(std::nullopt, std::nullopt, std::nullopt), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(messageAdvanced(c.previous, c.now), c.advanced) << c.name;
}

TEST(MessageAlertRows, LooksSelfSentTable)
{
    const auto sentBy = [](ConversationSummary row, std::optional<QString> sender) {
        row.senderNickname = std::move(sender);
        return row;
    };
    // The spaces around the nickname are deliberate: the sender "Alice" must still match, so names
    // are compared trimmed.
    const ConversationSummary alice = personRow(1, QStringLiteral("alice01"), QStringLiteral(" Alice "));
    struct Case
    {
        const char *name;
        ConversationSummary row;
        bool self;
    };
    // A missing or blank sender counts as the user, in teams as well. A named sender in a team
    // never does, not even "me". In a person's row the sender is the user unless it matches the
    // peer's accid or title. When the nickname merely repeats the accid, as with bob, the title
    // becomes 用户, so that sender is the peer.
    const std::vector<Case> cases = {
        {"no sender name", sentBy(alice, std::nullopt), true},
        {"a blank sender name", sentBy(alice, QStringLiteral("  ")), true},
        {"a team row", sentBy(teamRow(2, QStringLiteral("Club")), QStringLiteral("me")), false},
        {"a team row without sender", sentBy(teamRow(2, QStringLiteral("Club")), QString()), true},
        {"the peer's accid", sentBy(alice, QStringLiteral(" alice01 ")), false},
        {"the peer's title", sentBy(alice, QStringLiteral("Alice")), false},
        {"the peer's title when the nickname only repeats the id",
         sentBy(personRow(3, QStringLiteral("bob"), QStringLiteral("bob")), QStringLiteral("用户")), false},
        {"someone else: the user", sentBy(alice, QStringLiteral("Me")), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(looksSelfSent(c.row), c.self) << c.name;
}

// The one rule every face's list uses to tell which rows brought a message.
TEST(MessageAlertRows, BringsNewMessageTable)
{
    // The sender equals the peer's nickname, so the base row counts as the peer's message. Without
    // that, the cases expecting true for a newer message would look like the user's own.
    const ConversationSummary quiet = with(personRow(1, QStringLiteral("a"), QStringLiteral("阿")), [](auto &r) {
        r.unread = 1;
        r.lastServerMsgId = QStringLiteral("m1");
        r.senderNickname = QStringLiteral("阿");
    });
    struct Case
    {
        const char *name;
        std::optional<ConversationSummary> before;
        ConversationSummary row;
        bool brings;
    };
    // More unread is enough even when the message id stays m1. With the count unchanged, a newer
    // message from the peer is enough. An unread count of zero overrides both, whether or not the
    // row was known before.
    const Case cases[] = {
        {"a new row with unread messages", std::nullopt, quiet, true},
        {"a new row read already", std::nullopt, with(quiet, [](auto &r) { r.unread = 0; }), false},
        {"the same row", quiet, quiet, false},
        {"more unread", quiet, with(quiet, [](auto &r) { r.unread = 2; }), true},
        {"read elsewhere meanwhile", quiet,
         with(quiet, [](auto &r) {
             r.unread = 0;
             r.lastServerMsgId = QStringLiteral("m2");
         }),
         false},
        {"a newer message, same count", quiet, with(quiet, [](auto &r) { r.lastServerMsgId = QStringLiteral("m2"); }),
         true},
        {"a newer message of the user's own", quiet,
         with(quiet, [](auto &r) {
             r.lastServerMsgId = QStringLiteral("m2");
             // Clearing the sender is the only difference from the case above, and it turns the
             // answer from true to false.
             r.senderNickname.reset();
         }),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rule takes a pointer to the earlier row, and null stands for a conversation that
        // wasn't in the list before.
        EXPECT_EQ(bringsNewMessage(c.before ? &*c.before : nullptr, c.row), c.brings);
    }
}

} // namespace
} // namespace orvane

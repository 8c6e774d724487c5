/*
 * Checks the decisions behind the rows of a chat: what kind of body a message gets, whether it can
 * be retried, cancelled or copied, how wide its bubble may be and what its labels say. The slot
 * tests then turn a history and its recall lines into an ordered list with clocks, and compare it
 * in a short written form. The last tests put the hint and loading rows on top of such slots and
 * ask whether the list holds any conversation at all.
 */
#include "chat/rows/chat_display_slots.h"
#include "chat/rows/chat_message_kind.h"
#include "chat/rows/chat_row_item.h"
#include "chat/rows/chat_row_metrics.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <limits>

namespace orvane::test {
namespace {

// The body is never empty, so whether a message can be copied depends on its kind and recalled
// state alone.
ChatMessage rowsMessage(const QString &kind, const QString &status, bool recalled = false)
{
    ChatMessage m;
    m.clientMsgId = QStringLiteral("c1");
    m.kind = kind;
    m.status = status;
    m.recalled = recalled;
    m.body = QStringLiteral("正文");
    return m;
}

struct KindCase
{
    const char *kind;
    const char *status;
    bool recalled;
    ChatBodyKind expected;
    // The way a failed message is sent again; none for a message that has not failed.
    ChatRetryRoute route;
    // True only for pending messages, and among those not for text.
    bool mayCancel;
    // Whether there is text to copy. A kind nobody names is drawn as text but still gives none.
    bool copies;
};

TEST(ChatRowsDecider, KindRetryAndCancelFollowKindAndStatus)
{
    const KindCase cases[] = {
        {"text", "sent", false, ChatBodyKind::text, ChatRetryRoute::none, false, true},
        {"text", "failed", false, ChatBodyKind::text, ChatRetryRoute::text, false, true},
        {"text", "pending", false, ChatBodyKind::text, ChatRetryRoute::none, false, true},
        // The flag alone, or the status alone, makes a message recalled.
        {"text", "sent", true, ChatBodyKind::recalled, ChatRetryRoute::none, false, false},
        {"text", "recalled", false, ChatBodyKind::recalled, ChatRetryRoute::none, false, false},
        {"tip", "sent", false, ChatBodyKind::notice, ChatRetryRoute::none, false, false},
        {"notice", "sent", false, ChatBodyKind::notice, ChatRetryRoute::none, false, false},
        {"image", "pending", false, ChatBodyKind::image, ChatRetryRoute::none, true, false},
        {"image", "failed", false, ChatBodyKind::image, ChatRetryRoute::media, false, false},
        {"audio", "failed", false, ChatBodyKind::audio, ChatRetryRoute::media, false, false},
        {"video", "pending", false, ChatBodyKind::video, ChatRetryRoute::none, true, false},
        {"file", "failed", false, ChatBodyKind::file, ChatRetryRoute::media, false, false},
        {"location", "failed", false, ChatBodyKind::location, ChatRetryRoute::location, false, false},
        {"location", "pending", false, ChatBodyKind::location, ChatRetryRoute::none, true, false},
        // A failed card has no road back; a kind nobody names is a text, retried as media.
        {"card", "failed", false, ChatBodyKind::card, ChatRetryRoute::none, false, false},
        {"card", "pending", false, ChatBodyKind::card, ChatRetryRoute::none, true, false},
        {"sticker", "failed", false, ChatBodyKind::text, ChatRetryRoute::media, false, false},
        {"", "sent", false, ChatBodyKind::text, ChatRetryRoute::none, false, false},
    };
    for (const KindCase &c : cases) {
        // Names the row in a failure message, since the checks below share the same lines for each
        // case.
        SCOPED_TRACE(std::string(c.kind) + "/" + c.status + (c.recalled ? "/recalled" : ""));
        const ChatMessage m = rowsMessage(QString::fromLatin1(c.kind), QString::fromLatin1(c.status), c.recalled);
        EXPECT_EQ(chatBodyKindOf(m), c.expected);
        EXPECT_EQ(chatRetryRouteOf(m), c.route);
        EXPECT_EQ(chatMayCancel(m), c.mayCancel);
        EXPECT_EQ(chatMessageCopyText(m).has_value(), c.copies);
    }
}

TEST(ChatRowsDecider, OnlyOtherMembersOfATeamShowTheirName)
{
    const ChatMessage sent = rowsMessage(QStringLiteral("text"), QStringLiteral("sent"));
    // The second argument says the message is one's own and the third that the chat is a team's. A
    // recalled message shows no name even where both would allow it.
    EXPECT_TRUE(chatShowsSender(sent, false, true));
    EXPECT_FALSE(chatShowsSender(sent, true, true));
    EXPECT_FALSE(chatShowsSender(sent, false, false));
    EXPECT_FALSE(chatShowsSender(rowsMessage(QStringLiteral("text"), QStringLiteral("recalled")), false, true));
}

TEST(ChatRowsMetrics, TheTextBubbleLimitFollowsTheColumn)
{
    EXPECT_DOUBLE_EQ(chatBubbleMaxWidth(100), 52);
    EXPECT_DOUBLE_EQ(chatBubbleMaxWidth(200), 140);
    // In a wide column the limit stops at 320. Infinity and NaN give the same 320, so a width that
    // is not known yet still leads to a finite bubble.
    EXPECT_DOUBLE_EQ(chatBubbleMaxWidth(1000), 320);
    EXPECT_DOUBLE_EQ(chatBubbleMaxWidth(std::numeric_limits<double>::infinity()), 320);
    EXPECT_DOUBLE_EQ(chatBubbleMaxWidth(std::numeric_limits<double>::quiet_NaN()), 320);
    // An own failed file in a column 600 wide: less the avatar, its gap and the mark.
    EXPECT_DOUBLE_EQ(chatFluidBubbleMaxWidth(600, true), 530);
    // The column is narrower than what is taken off it, and the limit stops at 0 instead of
    // turning negative.
    EXPECT_DOUBLE_EQ(chatFluidBubbleMaxWidth(30, false), 0);
}

TEST(ChatRowsMetrics, OnlyOwnMessagesShowAStatusMarkAndMediaShowTheirOwnProgress)
{
    // The last argument says the message is one's own; the same failed text from somebody else
    // gets no mark.
    EXPECT_TRUE(chatShowsStatusMark(ChatBodyKind::text, ChatSendState::failed, true));
    EXPECT_FALSE(chatShowsStatusMark(ChatBodyKind::text, ChatSendState::failed, false));
    EXPECT_FALSE(chatShowsStatusMark(ChatBodyKind::image, ChatSendState::sending, true));
    EXPECT_FALSE(chatShowsStatusMark(ChatBodyKind::file, ChatSendState::sending, true));
    EXPECT_TRUE(chatShowsStatusMark(ChatBodyKind::location, ChatSendState::sending, true));
    EXPECT_TRUE(chatShowsStatusMark(ChatBodyKind::card, ChatSendState::sending, true));
    // Only the sending mark is left out for media. Once an image has failed, the mark has to
    // appear.
    EXPECT_TRUE(chatShowsStatusMark(ChatBodyKind::image, ChatSendState::failed, true));
}

TEST(ChatRowsLabels, TheBubbleLabelSaysWhoseWhatAndWhetherRead)
{
    // The brackets of the summary are dropped, and the read state follows after a comma.
    EXPECT_EQ(chatBubbleSemanticsLabel(QStringLiteral("[图片]"), ChatBodyKind::image, true, QStringLiteral("已读")),
              QStringLiteral("我：图片，已读"));
    // An empty text is called 消息, so the label never ends at the colon. A read state that is
    // blank, as in the next check, adds no comma either.
    EXPECT_EQ(chatBubbleSemanticsLabel(QString(), ChatBodyKind::text, false, std::nullopt),
              QStringLiteral("对方：消息"));
    EXPECT_EQ(chatBubbleSemanticsLabel(QStringLiteral(" 你好 "), ChatBodyKind::text, false, QStringLiteral("  ")),
              QStringLiteral("对方：你好"));
}

TEST(ChatRowsLabels, TheClockIsTheLocalHourAndMinute)
{
    // Built in local time, so the expected text holds in whatever time zone the test runs. The 59
    // seconds show that the clock cuts to the minute and does not round up to 09:06.
    const QDateTime morning(QDate(2024, 3, 7), QTime(9, 5, 59), Qt::LocalTime);
    const QDateTime night(QDate(2024, 3, 7), QTime(23, 45), Qt::LocalTime);
    EXPECT_EQ(chatClockLabel(morning.toMSecsSinceEpoch() * 1000), QStringLiteral("09:05"));
    EXPECT_EQ(chatClockLabel(night.toMSecsSinceEpoch() * 1000), QStringLiteral("23:45"));
}

// Slots of messages sent at the given seconds (recalled where the status says so).
class ChatRowsSlots : public ::testing::Test
{
protected:
    // Messages land in the history in the order of the calls, so tests add the oldest first.
    void add(const QString &id, qint64 second, const QString &status = QStringLiteral("sent"))
    {
        ChatMessage m = rowsMessage(QStringLiteral("text"), status);
        m.clientMsgId = id;
        m.sentAt = second * 1'000'000;
        history.append(shareChatMessage(m));
    }
    // The anchor is compared with the client ids of messages, so a line can be tied to a message
    // added under the same id.
    static ChatRecallLine line(const QString &anchor, qint64 second)
    {
        return ChatRecallLine{anchor, second * 1'000'000, QStringLiteral("对方撤回了一条消息")};
    }
    // "id" for a message, "id*" for one with a clock, "~anchor" for a recall line.
    static QStringList shape(const QList<ChatDisplaySlot> &slots)
    {
        QStringList out;
        // A slot without a message is taken to hold a notice, which is read without a check.
        for (const ChatDisplaySlot &slot : slots)
            out.append(slot.message ? slot.message->clientMsgId + (slot.clock ? QStringLiteral("*") : QString())
                                    : QLatin1Char('~') + slot.notice->anchor);
        return out;
    }
    // GoogleTest builds a new fixture for each test, so this starts empty every time.
    ChatHistory history;
};

TEST_F(ChatRowsSlots, AClockStandsAboveTheNewestAndAboveGapsOfFiveMinutes)
{
    // A message gets a clock when the next newer slot is at least 300 s later, or when nothing
    // newer follows. From a to b is 299 s, so a has none; from b to c is exactly 300 s, so b has
    // one; c is the newest.
    add(QStringLiteral("a"), 0);
    add(QStringLiteral("b"), 299);
    add(QStringLiteral("c"), 599);
    EXPECT_EQ(shape(chatDisplaySlots(history, {}, false, true)), (QStringList{"a", "b*", "c*"}))
        << "299 s apart: only the newer one; 300 s apart: both";
}

TEST_F(ChatRowsSlots, ARecallLineCountsAsTheNextNewerSlot)
{
    // The line at 100 s comes between the two messages, so a has a neighbour only 100 s away and
    // loses its clock. With the line at 900 s instead, the next slot after a is b, 400 s later,
    // and the clock is back.
    add(QStringLiteral("a"), 0);
    add(QStringLiteral("b"), 400);
    EXPECT_EQ(shape(chatDisplaySlots(history, {line(QStringLiteral("x"), 100)}, false, true)),
              (QStringList{"a", "~x", "b*"}));
    // Lines remembered after the newest message come at the bottom.
    EXPECT_EQ(shape(chatDisplaySlots(history, {line(QStringLiteral("y"), 900)}, false, true)),
              (QStringList{"a*", "b*", "~y"}));
}

TEST_F(ChatRowsSlots, RecalledMessagesAndLinesShowOnlyInOneToOneWithTheSwitchOn)
{
    add(QStringLiteral("a"), 0);
    add(QStringLiteral("r"), 10, QStringLiteral("recalled"));
    // The first line has the id of the listed message r and the second points to a message no
    // longer in the history, so only the second may add a slot.
    const QList<ChatRecallLine> lines{line(QStringLiteral("r"), 10), line(QStringLiteral("gone"), 20)};
    EXPECT_EQ(shape(chatDisplaySlots(history, lines, false, true)), (QStringList{"a", "r", "~gone"}))
        << "a recalled message still listed is not shown twice";
    // With the recalled slots left out, a is the newest slot and gains the clock it lacked above.
    // The third argument stands for a team chat, the fourth for the switch.
    EXPECT_EQ(shape(chatDisplaySlots(history, lines, true, true)), (QStringList{"a*"}));
    EXPECT_EQ(shape(chatDisplaySlots(history, lines, false, false)), (QStringList{"a*"}));
}

// The lookup a list of many quoting rows shares answers as the search from the front does:
// by client id first, then by server id, the first of repeated ids.
TEST_F(ChatRowsSlots, TheSharedQuoteLookupFindsWhatTheSearchFinds)
{
    // The ids repeat and one is empty on purpose: a stands at 0 and 2, and the message at 3 has no
    // client id.
    for (const char *id : {"a", "b", "a", "", "c"})
        add(QString::fromLatin1(id), 0);
    // History entries are shared and const, so a copy is changed and put back in the same place.
    // In the end s1 stands at 1 and 3, and s4 at 4.
    ChatMessage withServerId = *history[1];
    withServerId.serverMsgId = QStringLiteral("s1");
    history[1] = shareChatMessage(withServerId);
    ChatMessage repeatedServerId = *history[3];
    repeatedServerId.serverMsgId = QStringLiteral("s1");
    history[3] = shareChatMessage(repeatedServerId);
    ChatMessage onlyServerId = *history[4];
    onlyServerId.serverMsgId = QStringLiteral("s4");
    history[4] = shareChatMessage(onlyServerId);

    const struct
    {
        std::optional<QString> clientId, serverId;
        // Expected index in the history, or -1 when nothing matches.
        int at;
    } cases[] = {
        {QStringLiteral("a"), std::nullopt, 0},
        {QStringLiteral("c"), QStringLiteral("s1"), 4},
        {QStringLiteral("gone"), QStringLiteral("s1"), 1},
        {std::nullopt, QStringLiteral("s4"), 4},
        {QString(), QString(), -1},
        {QStringLiteral("gone"), QStringLiteral("gone"), -1},
    };
    const ChatQuotedLookup lookup(history);
    // The row with c and s1 must give 4: the client id is tried through the whole history first,
    // although s1 already matches at 1. With an unknown client id the server id decides, and the
    // first of its two places wins. Empty ids match nothing, not even the message at 3 whose own
    // client id is empty.
    for (const auto &c : cases) {
        ChatQuote quote;
        quote.clientId = c.clientId;
        quote.serverId = c.serverId;
        EXPECT_EQ(chatLocateQuoted(history, quote), c.at) << c.clientId.value_or("-").toStdString();
        EXPECT_EQ(lookup.locate(quote), c.at) << c.clientId.value_or("-").toStdString();
    }
}

TEST(ChatRowsList, TheHintStandsAboveTheLoadingRowOnceNoOlderPageIsLeft)
{
    ChatRowItem slot;
    slot.identity = QStringLiteral("m:c1");
    const QList<SharedChatRow> slots{std::make_shared<const ChatRowItem>(slot)};
    // Rows are compared by identity, which shows both their order and which of them are present.
    const auto identities = [](const QList<SharedChatRow> &rows) {
        QStringList out;
        for (const SharedChatRow &row : rows)
            out.append(row->identity);
        return out;
    };
    const QString hint = QStringLiteral("仅显示最近的消息");
    // The second argument says that older pages remain and the third that one is loading. While
    // older pages remain the hint is held back, because scrolling up would still bring more.
    EXPECT_EQ(identities(chatListRows(hint, false, true, slots)), (QStringList{"hint", "loading", "m:c1"}));
    EXPECT_EQ(identities(chatListRows(hint, true, true, slots)), (QStringList{"loading", "m:c1"}));
    // An empty hint adds no row, even with no older page left.
    EXPECT_EQ(identities(chatListRows(QString(), false, false, slots)), (QStringList{"m:c1"}));
}

// The hint and loading rows alone leave a conversation empty; a message or a recall line fills it.
TEST(ChatRowsList, OnlyMessagesAndRecallLinesFillTheList)
{
    ChatRowItem notice;
    notice.type = ChatRowItem::Type::recallNotice;
    notice.identity = QStringLiteral("n:gone");
    ChatRowItem message;
    // The type stays at its default here, which counts as a message row.
    message.identity = QStringLiteral("m:c1");
    const QString hint = QStringLiteral("仅显示最近的消息");
    EXPECT_FALSE(chatRowsHoldSlots({}));
    // Two rows are in this list, so a plain check for emptiness would take the conversation for a
    // filled one.
    EXPECT_FALSE(chatRowsHoldSlots(chatListRows(hint, false, true, {})));
    EXPECT_TRUE(chatRowsHoldSlots(chatListRows(hint, false, true, {std::make_shared<const ChatRowItem>(notice)})));
    EXPECT_TRUE(chatRowsHoldSlots(chatListRows(hint, false, false, {std::make_shared<const ChatRowItem>(message)})));
}

} // namespace
} // namespace orvane::test

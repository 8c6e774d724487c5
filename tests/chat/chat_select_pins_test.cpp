/*
 * Checks the free functions behind multi-select and pinning with hand-made messages, without a
 * page, a server or an IM session. The first tests follow a pick from its keys, through the
 * ordered list of messages, to the copied text, the merged favourite and the summary shown
 * afterwards. The later ones cover finding a pinned message, matching a message to its pin, who
 * may pin, and the labels. message and localAt supply the input.
 */
#include "chat/pins/chat_pins.h"
#include "chat/select/chat_multi_select.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Gives a const message from ov2 and leaves its server id, status and core backing at their
// defaults; a test that needs one of those copies the message and changes the copy.
SharedChatMessage message(qint64 id, const QString &clientId, Instant at, const QString &kind = QStringLiteral("text"),
                          const QString &body = QString())
{
    ChatMessage made;
    made.id = id;
    made.clientMsgId = clientId;
    made.sentAt = at;
    made.kind = kind;
    made.body = body;
    made.senderAccid = QStringLiteral("ov2");
    return shareChatMessage(made);
}

// Instant counts microseconds here, hence milliseconds times 1000. The date is taken in the
// machine's own zone, so 9 and 5 read back as 09:05 in the labels wherever the test runs.
Instant localAt(int hour, int minute)
{
    return QDateTime(QDate(2024, 3, 7), QTime(hour, minute)).toMSecsSinceEpoch() * 1000;
}

TEST(ChatMultiSelect, KeysAndWhatCanBePicked)
{
    // With no client id and no numeric id the server id makes the key, trimmed and prefixed: 99
    // between blanks becomes s:99. With just the number 12 the key is id:12. A client id wins over
    // the number 5 and is used bare.
    ChatMessage byServer = *message(0, QString(), 0);
    byServer.serverMsgId = QStringLiteral(" 99 ");
    EXPECT_EQ(chatSelectKey(byServer), QStringLiteral("s:99"));
    const ChatMessage byId = *message(12, QString(), 0);
    EXPECT_EQ(chatSelectKey(byId), QStringLiteral("id:12"));
    EXPECT_EQ(chatSelectKey(*message(5, QStringLiteral("c1"), 0)), QStringLiteral("c1"));

    EXPECT_TRUE(chatSelectable(*message(1, QStringLiteral("a"), 0)));
    EXPECT_FALSE(chatSelectable(*message(1, QStringLiteral("a"), 0, QStringLiteral("tip"))));
    ChatMessage recalled = *message(1, QStringLiteral("a"), 0);
    recalled.status = QStringLiteral("recalled");
    EXPECT_FALSE(chatSelectable(recalled));
}

TEST(ChatMultiSelect, PickedMessagesFollowTimeThenListOrderAndIgnoreLeftKeys)
{
    // The times are 30, 10 and 10: ordering moves late to the end, and the two equal times keep
    // their list order, although the keys name tieB first. The key gone matches nothing and is
    // dropped.
    const ChatHistory list{message(1, QStringLiteral("late"), 30), message(2, QStringLiteral("tieA"), 10),
                           message(3, QStringLiteral("tieB"), 10)};
    const ChatHistory picked =
        chatPickedInOrder(list, {QStringLiteral("tieB"), QStringLiteral("late"), QStringLiteral("tieA"), QStringLiteral("gone")});
    ASSERT_EQ(picked.size(), 3);
    EXPECT_EQ(picked[0]->clientMsgId, QStringLiteral("tieA"));
    EXPECT_EQ(picked[1]->clientMsgId, QStringLiteral("tieB"));
    EXPECT_EQ(picked[2]->clientMsgId, QStringLiteral("late"));

    EXPECT_FALSE(chatAllSelected({message(1, QStringLiteral("t"), 0, QStringLiteral("tip"))}, 0))
        << "nothing selectable never reads as all selected";
    // One selectable message and one picked: the tip does not count towards the total.
    EXPECT_TRUE(chatAllSelected({message(1, QStringLiteral("a"), 0), message(2, QStringLiteral("t"), 0, QStringLiteral("tip"))}, 1));
}

TEST(ChatMultiSelect, CopyTakesTextsOnly)
{
    const ChatHistory picked{message(1, QStringLiteral("a"), 1, QStringLiteral("text"), QStringLiteral("one")),
                             message(2, QStringLiteral("b"), 2, QStringLiteral("image"), QStringLiteral("[图片]")),
                             message(3, QStringLiteral("c"), 3, QStringLiteral("text"), QStringLiteral("two"))};
    EXPECT_EQ(chatBatchCopyText(picked), QStringLiteral("one\ntwo"));
    // A pick without texts gives no value, which a caller can tell from an empty copy.
    EXPECT_EQ(chatBatchCopyText({picked[1]}), std::nullopt);
}

TEST(ChatMultiSelect, MergedFavouriteNumbersEachLineAndHashesTheIds)
{
    const ChatHistory picked{message(1, QStringLiteral("a"), localAt(9, 5), QStringLiteral("text"), QStringLiteral(" 你好 ")),
                             message(2, QString(), localAt(9, 6), QStringLiteral("image"))};
    const auto label = [](const ChatMessage &m) { return m.id == 1 ? QStringLiteral(" 林晓 ") : QString(); };
    // Names and bodies are trimmed. An empty name becomes 用户, and an image without a body gets its
    // bracketed kind.
    EXPECT_EQ(mergedFavoriteText(picked, label), QStringLiteral("[1] 林晓 09:05 你好\n[2] 用户 09:06 [图片]"));

    // A literal, so that a change in how the id is computed shows up here. The next check adds
    // that order counts: the same two messages reversed give another id.
    EXPECT_EQ(mergedFavoriteClientId({message(1, QStringLiteral("abc"), 0)}), QStringLiteral("b440920331"));
    EXPECT_NE(mergedFavoriteClientId(picked), mergedFavoriteClientId({picked[1], picked[0]}));

    const ChatMessage merged = mergedFavoriteMessage(picked, label);
    EXPECT_EQ(merged.kind, QStringLiteral("text"));
    EXPECT_EQ(merged.sentAt, picked[0]->sentAt);
    EXPECT_TRUE(merged.coreBacked);
    EXPECT_FALSE(merged.serverMsgId);

    // A card has no word of its own and falls back to the general 消息.
    const QList<std::pair<const char *, QString>> pieces{{"audio", QStringLiteral("[语音]")}, {"video", QStringLiteral("[视频]")},
                                                         {"file", QStringLiteral("[文件]")}, {"card", QStringLiteral("[消息]")}};
    for (const auto &[kind, piece] : pieces)
        EXPECT_EQ(favoritePiece(*message(1, QStringLiteral("x"), 0, QString::fromLatin1(kind))), piece) << kind;
}

TEST(ChatMultiSelect, SummariesNameWhatFailed)
{
    EXPECT_EQ(chatBatchForwardSummary(2, 0), QStringLiteral("已转发"));
    EXPECT_EQ(chatBatchForwardSummary(1, 1), QStringLiteral("已转发 1 条，1 条没发出去"));
    EXPECT_EQ(chatBatchDeleteSummary(1, 2), QStringLiteral("已删除 1 条，2 条没删掉"));
    EXPECT_EQ(chatBatchRecallSummary(0, 1, QStringLiteral("超时")), QStringLiteral("已撤回 0 条，1 条没撤回：超时"));
}

TEST(ChatPins, LocateByIdThenByServerId)
{
    const QList<PinLookupRecord> records{{5, std::nullopt}, {0, QStringLiteral("s7")}, {9, QStringLiteral("s9")}};
    // The result is an index into records, so id 9 gives 2. Zero and blank mean unset and must not
    // match each other: record 1 has id 0, yet looking up id 0 with a blank server id finds
    // nothing.
    EXPECT_EQ(locatePinnedMessage(9, records, std::nullopt), 2);
    EXPECT_EQ(locatePinnedMessage(4, records, QStringLiteral(" s7 ")), 1) << "an unknown id falls back to the server id";
    EXPECT_EQ(locatePinnedMessage(0, records, QStringLiteral("  ")), std::nullopt);
    EXPECT_EQ(locatePinnedMessage(0, {{0, QString()}}, QString()), std::nullopt);
}

TEST(ChatPins, PinOfAMessageAndWhoMayPin)
{
    TeamPinnedItem byId{41, std::nullopt};
    TeamPinnedItem byServer{0, TeamPinnedMessageSummary{QStringLiteral("text"), QStringLiteral("hi"), QString(), {},
                                                        QStringLiteral("s1")}};
    ChatMessage core;
    core.id = 41;
    core.coreBacked = true;
    core.serverMsgId = QStringLiteral("s1");
    // The match by id wins, although the pin with the same server id comes first in the list.
    EXPECT_EQ(chatPinItemOf({byServer, byId}, core), byId);
    core.id = 42;
    EXPECT_EQ(chatPinItemOf({byServer}, core), std::nullopt) << "a core-backed message is never matched by server id";
    core.coreBacked = false;
    EXPECT_EQ(chatPinItemOf({byServer}, core), byServer);

    EXPECT_TRUE(chatCanPinMessages(true, false, QStringLiteral("ov1"), QStringLiteral("ov1")));
    EXPECT_FALSE(chatCanPinMessages(true, true, QStringLiteral("ov1"), QStringLiteral("ov1")));
    EXPECT_FALSE(chatCanPinMessages(true, false, QStringLiteral("boss"), QStringLiteral("ov1")));
    // Two empty accounts are equal but name nobody, so they give no right to pin.
    EXPECT_FALSE(chatCanPinMessages(true, false, QString(), QString()));
}

TEST(ChatPins, LabelsAndPreview)
{
    EXPECT_EQ(chatPinPreview(TeamPinnedItem{1, std::nullopt}), QStringLiteral("原消息不可用"));
    EXPECT_EQ(chatPinKindLabel(QStringLiteral("image")), QStringLiteral("图片"));
    // An unknown kind is shown as it came; an empty one gets the general word.
    EXPECT_EQ(chatPinKindLabel(QStringLiteral("sticker")), QStringLiteral("sticker"));
    EXPECT_EQ(chatPinKindLabel(QString()), QStringLiteral("消息"));
    EXPECT_EQ(chatPinWhenLabel(localAt(9, 5)), QStringLiteral("2024-03-07 09:05"));
}

TEST(ChatPins, AFetchedPinJoinsTheListInTimeOrder)
{
    const ChatHistory list{message(10, QStringLiteral("a"), 100), message(11, QStringLiteral("b"), 300)};
    const SharedChatMessage older = message(3, QStringLiteral("old"), 50);
    const ChatHistory items = chatItemsWithPinned(list, older);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->clientMsgId, QStringLiteral("old"));
    EXPECT_EQ(chatItemsWithPinned(list, list[1]), list) << "a listed message is not added twice";
}

} // namespace
} // namespace orvane::test

/*
 * Checks the rules that combine chat messages from several sources into one history. Identity
 * decides whether two copies are the same message, merging builds one row from a held and an
 * incoming copy, and folding or rebasing applies both to whole lists. Rows and lists are shared
 * and treated as immutable: a change makes a new row, and an unchanged result must be the very
 * same object. Many tests therefore compare sharing and row identity as well as content.
 */
#include "im/send/message_merge.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Default send time of the test messages. They tie on time unless a case adds to it, which lets
// the later ordering rules decide.
constexpr Instant kMergeT0 = 1'700'000'000'000'000;

// Builds a message with the fields that matching and ordering look at. A negative id marks a local
// copy that has no confirmed id yet, and a missing server id stays std::nullopt.
ChatMessage mergeMsg(qint64 id, const QString &clientId, std::optional<QString> serverId = std::nullopt,
                     const QString &status = QStringLiteral("sent"), Instant at = kMergeT0)
{
    ChatMessage m;
    m.id = id;
    m.senderAccid = QStringLiteral("ov1");
    m.clientMsgId = clientId;
    m.serverMsgId = std::move(serverId);
    m.body = QStringLiteral("hi");
    m.status = status;
    m.sentAt = at;
    return m;
}

// Reduces a history to its client ids in list order, so one comparison checks both membership and
// order.
QStringList clientIdsOf(const ChatHistory &list)
{
    QStringList ids;
    for (const auto &m : list)
        ids.append(m->clientMsgId);
    return ids;
}

TEST(MessageOrder, ComparesTimeThenConfirmedThenIdThenClientId)
{
    // Each row lets one rule decide against the later ones. Time wins although id 9 is above 1;
    // confirmed 7 comes before local -1 although -1 is the smaller number; id 3 comes before 7
    // although "z" sorts after "a". The result is exactly -1, 0 or 1.
    const struct
    {
        ChatMessage a, b;
        int expected;
    } cases[] = {
        {mergeMsg(9, "a", {}, "sent", kMergeT0), mergeMsg(1, "b", {}, "sent", kMergeT0 + 1), -1},
        {mergeMsg(7, "z"), mergeMsg(-1, "a"), -1}, // confirmed before local copy
        {mergeMsg(-1, "a"), mergeMsg(7, "z"), 1},
        {mergeMsg(3, "z"), mergeMsg(7, "a"), -1},
        {mergeMsg(-1, "b"), mergeMsg(-1, "a"), 1}, // equal ids: client ids decide
        {mergeMsg(5, "a"), mergeMsg(5, "a"), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(compareChatMessageOrder(c.a, c.b), c.expected) << c.a.clientMsgId.toStdString();
}

TEST(MessageOrder, KeepsAnOrderedListAndSortsACopyOtherwise)
{
    // "b" and "c" share a time, so "c" belongs last only because its id is local.
    const ChatHistory ordered = shareChatMessages(
        {mergeMsg(1, "a"), mergeMsg(2, "b", {}, "sent", kMergeT0 + 1), mergeMsg(-1, "c", {}, "sent", kMergeT0 + 1)});
    const ChatHistory same = chronologicalChatMessages(ordered);
    // An ordered input comes back sharing its storage, so callers pay for no copy and can detect
    // that nothing moved.
    EXPECT_TRUE(same.isSharedWith(ordered));

    ChatHistory shuffled = ordered;
    // Writing through the index detaches this list from ordered, which keeps its own order for the
    // comparison below.
    std::swap(shuffled[1], shuffled[2]);
    const ChatHistory sorted = chronologicalChatMessages(shuffled);
    EXPECT_FALSE(sorted.isSharedWith(shuffled));
    EXPECT_EQ(clientIdsOf(sorted), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(sorted.at(2), ordered.at(2)); // the rows themselves are kept
    EXPECT_EQ(clientIdsOf(shuffled), (QStringList{"a", "c", "b"}));
}

TEST(MessageIdentity, ClientIdsDecideWhenBothHaveOne)
{
    // Two client ids settle the question alone: "a" and "b" differ even with the same server id
    // "s1". If either is empty, a non-empty server id decides, and then the confirmed id, as with
    // 4 and 4. Local copies share -1, so that value proves nothing.
    const struct
    {
        ChatMessage held, incoming;
        bool same;
    } cases[] = {
        {mergeMsg(-1, "a", "s1"), mergeMsg(4, "b", "s1"), false},
        {mergeMsg(-1, "a"), mergeMsg(4, "a", "s9"), true},
        {mergeMsg(-1, "", "s1"), mergeMsg(4, "b", "s1"), true},
        {mergeMsg(-1, "a", "s1"), mergeMsg(4, "", "s1"), true},
        {mergeMsg(-1, "", ""), mergeMsg(4, "", ""), false}, // an empty server id is none
        {mergeMsg(4, ""), mergeMsg(4, ""), true},
        {mergeMsg(-1, ""), mergeMsg(-1, ""), false}, // local ids never match
    };
    for (const auto &c : cases)
        EXPECT_EQ(sameChatMessage(c.held, c.incoming), c.same)
            << c.held.clientMsgId.toStdString() << "/" << c.incoming.clientMsgId.toStdString();
}

TEST(MessageMerge, SendStateOfTheLocalCopy)
{
    // A pending row waits for its own send to finish, whatever the incoming copy says. A failed
    // row becomes sent once a copy carries a real server id, even if that copy is still marked
    // pending; a blank id such as " " does not count. Recalled overrides sent and failed, and a
    // blank status changes nothing.
    const struct
    {
        const char *name;
        ChatMessage held, incoming;
        QString status;
    } cases[] = {
        {"pending stays pending until the send returns", mergeMsg(-1, "c1", {}, "pending"),
         mergeMsg(5, "c1", "s1", "sent"), "pending"},
        {"failed, service copy with server id: sent", mergeMsg(-1, "c1", {}, "failed"),
         mergeMsg(5, "c1", "s1", "sent"), "sent"},
        {"failed, stored copy still marked sending: sent", mergeMsg(-1, "c1", {}, "failed"),
         mergeMsg(5, "c1", "s1", "pending"), "sent"},
        {"failed, copy without server id: failed", mergeMsg(-1, "c1", {}, "failed"),
         mergeMsg(5, "c1", QString(" "), "sent"), "failed"},
        {"sent, recalled copy: recalled", mergeMsg(5, "c1", "s1", "sent"), mergeMsg(5, "c1", "s1", "recalled"),
         "recalled"},
        {"failed, recalled copy: recalled", mergeMsg(-1, "c1", {}, "failed"), mergeMsg(5, "c1", "s1", "recalled"),
         "recalled"},
        {"sent, blank status: sent", mergeMsg(5, "c1", "s1", "sent"), mergeMsg(5, "c1", "s1", ""), "sent"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mergeHeldWithIncoming(shareChatMessage(c.held), c.incoming)->status, c.status) << c.name;
}

TEST(MessageMerge, UnchangedMergeReturnsTheHeldRowItself)
{
    ChatMessage held = mergeMsg(5, "c1", "s1");
    held.mentions = {ChatMention{"ov2", "team", QStringLiteral("Bob")}};
    held.readCount = 2;
    const SharedChatMessage row = shareChatMessage(held);

    ChatMessage same = held; // an equal copy read again
    // Builds the mentions afresh, so the merge has to compare their content and cannot rely on
    // shared storage.
    same.mentions = {ChatMention{"ov2", "team", QStringLiteral("Bob")}};
    EXPECT_EQ(mergeHeldWithIncoming(row, same), row);
    ChatMessage thinner = held; // knows less: no body, no mentions, lower counts
    thinner.body.clear();
    thinner.mentions.clear();
    thinner.readCount = 0;
    // Missing details are not news: an empty body, no mentions and a count of 0 against 2 leave
    // the held values, so no new row is made.
    EXPECT_EQ(mergeHeldWithIncoming(row, thinner), row);

    // One higher count is enough to need a new row, since other lists may still share the old one.
    ChatMessage moreRead = held;
    moreRead.readCount = 3;
    const SharedChatMessage merged = mergeHeldWithIncoming(row, moreRead);
    EXPECT_NE(merged, row);
    EXPECT_EQ(merged->readCount, 3);
    EXPECT_EQ(row->readCount, 2); // the held row is never changed in place
}

TEST(MessageMerge, ReceiptCountsTakeTheLargerAndFlagsEitherSide)
{
    // Each side leads in something, so copying either side whole would fail: counts give max(3, 2)
    // = 3 and max(5, 6) = 6, and a flag set on one side stays set.
    ChatMessage held = mergeMsg(5, "c1", "s1");
    held.readCount = 3;
    held.readTotal = 5;
    held.allRead = true;
    ChatMessage incoming = mergeMsg(5, "c1", "s1");
    incoming.readCount = 2;
    incoming.readTotal = 6;
    incoming.readAvailable = true;
    const SharedChatMessage merged = mergeHeldWithIncoming(shareChatMessage(held), incoming);
    EXPECT_EQ(merged->readCount, 3);
    EXPECT_EQ(merged->readTotal, 6);
    EXPECT_TRUE(merged->readAvailable);
    EXPECT_TRUE(merged->allRead);
}

TEST(MessageMerge, TakesTheServerIdOnlyFromACoreCopy)
{
    // A local row takes id 42 because the incoming copy is core-backed, and becomes core-backed
    // with it.
    ChatMessage local = mergeMsg(-1, "c1");
    ChatMessage core = mergeMsg(42, "c1", "s1");
    core.coreBacked = true;
    const SharedChatMessage adopted = mergeHeldWithIncoming(shareChatMessage(local), core);
    EXPECT_EQ(adopted->id, 42);
    EXPECT_TRUE(adopted->coreBacked);
    EXPECT_EQ(adopted->serverMsgId, QStringLiteral("s1"));

    // A row that already has a core id keeps it: 7 stays although another core copy brings 42.
    ChatMessage heldCore = mergeMsg(7, "c1", "s1");
    heldCore.coreBacked = true;
    EXPECT_EQ(mergeHeldWithIncoming(shareChatMessage(heldCore), core)->id, 7);
    // Without coreBacked the same id 42 is ignored and the row stays local.
    EXPECT_EQ(mergeHeldWithIncoming(shareChatMessage(local), mergeMsg(42, "c1", "s1"))->id, -1); // an IM copy
}

TEST(MessageMerge, BodyKeepsRealTextOverPlaceholders)
{
    // A media placeholder, even with spaces around it, does not replace real text, and a blank
    // body replaces nothing. Between two placeholders the incoming one wins, as does other
    // incoming text, including the recall notice and the card label.
    const struct
    {
        QString held, incoming, expected;
    } cases[] = {
        {"看这张", "[图片]", "看这张"},
        {"看这张", " [文件] ", "看这张"},
        {"[图片]", "[图片]", "[图片]"},
        {"[语音]", "[图片]", "[图片]"},
        {"看这张", "已撤回", "已撤回"},
        {"", "已撤回", "已撤回"},
        {"看这张", "  ", "看这张"},
        {"看这张", "[卡片消息]", "[卡片消息]"}, // not a media placeholder
        {"旧", "新", "新"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(coalesceBody(c.held, c.incoming), c.expected) << c.held.toStdString() << c.incoming.toStdString();
}

TEST(MessageMerge, MediaPrefersWebAddressesAndKnownValues)
{
    // The held media still points at a file on this machine, while the incoming one has a web
    // address but knows little else.
    ChatMedia held;
    held.url = QStringLiteral("C:\\tmp\\a.png");
    held.name = QStringLiteral("a.png");
    held.size = 100;
    held.width = 640;
    held.localPath = QStringLiteral("C:\\tmp\\a.png");
    ChatMedia incoming;
    incoming.url = QStringLiteral("https://cdn.example/a.png");
    // A placeholder name and zero sizes count as unknown, so the held name, 100 and 640 survive
    // while the new height 480 is added.
    incoming.name = QStringLiteral("[文件]");
    incoming.size = 0;
    incoming.width = 0;
    incoming.height = 480;

    const auto merged = coalesceMedia(held, incoming);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->url, incoming.url);
    EXPECT_EQ(merged->name, held.name);
    EXPECT_EQ(merged->size, 100);
    EXPECT_EQ(merged->width, 640);
    EXPECT_EQ(merged->height, 480);
    EXPECT_EQ(merged->localPath, held.localPath);

    // With web addresses on both sides, http or https, the held one stays, so a later copy does
    // not swap an address already in use.
    ChatMedia web = held;
    web.url = QStringLiteral("http://a.example/1.png");
    ChatMedia other = web;
    other.url = QStringLiteral("https://b.example/2.png");
    EXPECT_EQ(coalesceMedia(web, other)->url, web.url);
    // If one side has no media, the other is returned unchanged.
    EXPECT_EQ(coalesceMedia(std::nullopt, other), other);
    EXPECT_EQ(coalesceMedia(web, std::nullopt), web);
}

TEST(MessageFold, PendingCopyTakesTheServerIdButKeepsItsState)
{
    // The second row is still being sent when its service copy arrives; the first has no
    // counterpart in the batch and must stay the same object.
    const ChatHistory current = shareChatMessages({mergeMsg(3, "c0", "s0"), mergeMsg(-1, "c1", {}, "pending")});
    const ChatHistory folded = foldIncomingMessages(current, shareChatMessages({mergeMsg(8, "c1", "s1", "sent")}));
    ASSERT_EQ(folded.size(), 2);
    EXPECT_EQ(folded.at(0), current.at(0));
    EXPECT_EQ(folded.at(1)->status, QStringLiteral("pending"));
    EXPECT_EQ(folded.at(1)->serverMsgId, QStringLiteral("s1"));
    // The input history is untouched, so whoever still holds it sees no server id appear.
    EXPECT_EQ(current.at(1)->serverMsgId, std::nullopt);

    // An empty batch returns the same list, not an equal copy.
    EXPECT_TRUE(foldIncomingMessages(current, {}).isSharedWith(current));
}

TEST(MessageFold, FailedCopyBecomesSentWhenTheServiceCopyArrives)
{
    // Unlike a pending row, a failed one has no send left to wait for, so the copy with a server
    // id proves delivery.
    const ChatHistory current = shareChatMessages({mergeMsg(-1, "c1", {}, "failed")});
    const ChatHistory folded = foldIncomingMessages(current, shareChatMessages({mergeMsg(8, "c1", "s1", "sent")}));
    ASSERT_EQ(folded.size(), 1);
    EXPECT_EQ(folded.at(0)->status, QStringLiteral("sent"));
    EXPECT_EQ(folded.at(0)->serverMsgId, QStringLiteral("s1"));
}

TEST(MessageFold, NothingNewKeepsTheListAndItsRows)
{
    const ChatHistory current = shareChatMessages({mergeMsg(3, "c0", "s0"), mergeMsg(4, "c1", "s1")});
    // The same messages in reverse order: matching goes by identity, so neither the order nor the
    // rows may change.
    const ChatHistory again = shareChatMessages({mergeMsg(4, "c1", "s1"), mergeMsg(3, "c0", "s0")});
    EXPECT_TRUE(foldIncomingMessages(current, again).isSharedWith(current));

    // A new message is appended to a new list that reuses the two existing rows.
    const ChatHistory grown = foldIncomingMessages(current, shareChatMessages({mergeMsg(5, "c2", "s2")}));
    ASSERT_EQ(grown.size(), 3);
    EXPECT_EQ(grown.at(0), current.at(0));
    EXPECT_EQ(grown.at(1), current.at(1));
    EXPECT_EQ(current.size(), 2);
}

TEST(MessageFold, LongHistoriesMatchTheFirstSameMessage)
{
    QList<ChatMessage> held;
    // Row i has id i + 1, client id "c<i>" and server id "s<i>", so row 70 is id 71, "c70", "s70".
    for (int i = 0; i < 100; ++i)
        held.append(mergeMsg(i + 1, QStringLiteral("c%1").arg(i), QStringLiteral("s%1").arg(i)));
    held[90].clientMsgId = QStringLiteral("c70"); // a repeated client id: the first one is meant
    const ChatHistory current = shareChatMessages(held);

    // Matches rows 70 and 90 by client id; only row 70 may change.
    ChatMessage repeated = mergeMsg(71, "c70", "s70");
    repeated.readCount = 2;
    // Has no client id, so it reaches row 80 through "s80" although its id 500 belongs to no held
    // row.
    ChatMessage byServerId = mergeMsg(500, "", "s80");
    byServerId.readCount = 3;
    // This and the next message share a client id that the history lacks. The first is appended
    // and the second must find it there, giving 100 + 1 = 101 rows and one pending row with server
    // id "s600".
    ChatMessage added = mergeMsg(-1, "new", {}, "pending");
    ChatMessage addedAgain = mergeMsg(600, "new", "s600");
    const ChatHistory folded =
        foldIncomingMessages(current, shareChatMessages({repeated, byServerId, added, addedAgain}));
    ASSERT_EQ(folded.size(), 101);
    EXPECT_EQ(folded.at(70)->readCount, 2);
    EXPECT_EQ(folded.at(90), current.at(90));
    EXPECT_EQ(folded.at(80)->readCount, 3);
    EXPECT_EQ(folded.at(100)->serverMsgId, QStringLiteral("s600"));
    EXPECT_EQ(folded.at(100)->status, QStringLiteral("pending"));

    // Rebasing keeps only what the fresh page contains, plus local copies, and there are none
    // here, so 98 rows drop out. The matched rows keep their held ids, which is why the second is
    // 81 and not 500.
    const ChatHistory rebased = rebaseHistoryPage(current, shareChatMessages({repeated, byServerId}));
    ASSERT_EQ(rebased.size(), 2);
    EXPECT_EQ(rebased.at(0)->id, 71);
    EXPECT_EQ(rebased.at(1)->id, 81);
}

// A page polls the same long history again and again: a held index finds what a fresh one
// finds, and an unchanged history is indexed only once.
TEST(MessageFold, AHeldIndexFindsWhatAFreshOneFindsAndIndexesAnUnchangedHistoryOnce)
{
    QList<ChatMessage> held;
    for (int i = 0; i < 100; ++i)
        held.append(mergeMsg(i + 1, QStringLiteral("c%1").arg(i), QStringLiteral("s%1").arg(i)));
    // Repeats the double client id, so the held index must also prefer the first match.
    held[90].clientMsgId = QStringLiteral("c70");
    const ChatHistory current = shareChatMessages(held);
    ChatMessage repeated = mergeMsg(71, "c70", "s70");
    repeated.readCount = 2;
    const ChatHistory incoming = shareChatMessages({repeated, mergeMsg(-1, "new", {}, "pending")});

    // The caller owns the index and passes it to each fold; made() counts how often it was built.
    ChatHistoryIndex index;
    const ChatHistory plain = foldIncomingMessages(current, incoming);
    const ChatHistory indexed = foldIncomingMessages(current, incoming, &index);
    // Compares content, not row identity, because each fold creates its own merged rows.
    ASSERT_EQ(indexed.size(), plain.size());
    for (qsizetype i = 0; i < plain.size(); ++i)
        EXPECT_EQ(*indexed.at(i), *plain.at(i)) << i;
    EXPECT_EQ(index.made(), 1);

    // Idle polls: the newest messages again, unchanged.
    const ChatHistory newest = shareChatMessages({held[98], held[99]});
    // Each pass must return the same list and reuse the index built above, so the count stays at
    // 1.
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_TRUE(foldIncomingMessages(current, newest, &index).isSharedWith(current));
    EXPECT_EQ(index.made(), 1);
    // The grown history is another one: indexed anew, and it holds what was appended.
    const ChatHistory again = foldIncomingMessages(indexed, shareChatMessages({mergeMsg(-1, "new", {}, "pending")}), &index);
    EXPECT_TRUE(again.isSharedWith(indexed));
    EXPECT_EQ(index.made(), 2);
}

TEST(MessageRebase, FreshPageReplacesTheReadRowsAndKeepsLocalCopies)
{
    // "x" is confirmed but absent from the fresh page, so it goes. The two local copies were never
    // on the server's page, so their absence there says nothing and they must stay.
    const ChatHistory current = shareChatMessages({mergeMsg(3, "x", "sx"), mergeMsg(4, "kept", "sk"),
                                                   mergeMsg(-1, "p", {}, "pending"), mergeMsg(-1, "f", {}, "failed")});
    const ChatHistory fresh = shareChatMessages({mergeMsg(4, "kept", "sk"), mergeMsg(5, "y", "sy")});
    const ChatHistory rebased = rebaseHistoryPage(current, fresh);
    // Local copies follow the page in their held order. Sorting by compareChatMessageOrder would
    // put "f" before "p", as their times and ids are equal.
    EXPECT_EQ(clientIdsOf(rebased), (QStringList{"kept", "y", "p", "f"}));
    EXPECT_EQ(rebased.at(0), current.at(1)); // matched and unchanged: the held row itself
    EXPECT_EQ(rebased.at(1), fresh.at(1));
    EXPECT_EQ(rebased.at(2), current.at(2));
}

} // namespace
} // namespace orvane

/*
 * Pins down the rules behind the "read" marks on one's own messages: which id a receipt is asked
 * with, which messages are asked about, how an answer is merged in, and which label results. These
 * four steps are tested as plain functions over ChatMessage values, with ov1 as the reader's own
 * account. The last two tests cover the switch that hides the labels; it runs over an in-memory
 * storage whose reads and writes can be made to fail.
 */
#include "im/read/read_receipts.h"
#include "im/stores/read_receipts_store.h"

#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// A positive id also sets coreBacked, so ids of 0 and -1 give messages that the product server
// does not know.
ChatMessage ownSent(qint64 id, std::optional<QString> serverId, const QString &status = QStringLiteral("sent"))
{
    ChatMessage m;
    m.id = id;
    m.senderAccid = QStringLiteral("ov1");
    m.clientMsgId = QStringLiteral("c%1").arg(id);
    m.serverMsgId = std::move(serverId);
    m.status = status;
    m.coreBacked = id > 0;
    return m;
}

TEST(ReadQueryId, TrustsTheProductServerIdUnlessItLostPrecision)
{
    ChatMessage imOnly = ownSent(0, QStringLiteral("55"));
    EXPECT_EQ(readQueryId(imOnly), QStringLiteral("55"));
    // With a product-server id present, 77 wins over the text 12.
    EXPECT_EQ(readQueryId(ownSent(77, QStringLiteral("12"))), QStringLiteral("77"));
    // Number and text differ only in the sixteenth digit; here the text is used and the number is
    // dropped.
    EXPECT_EQ(readQueryId(ownSent(1234567890123457, QStringLiteral("1234567890123456"))),
              QStringLiteral("1234567890123456"));
    // A leading zero makes the text no id, and id 0 offers nothing in its place, so there is
    // nothing to ask with.
    EXPECT_EQ(readQueryId(ownSent(0, QStringLiteral("012"))), std::nullopt);
}

TEST(ReceiptTargets, OwnSentMessagesNotYetReadNewestFirstAtMostEight)
{
    QList<ChatMessage> page;
    for (int i = 1; i <= 14; ++i)
        page.append(ownSent(i, QString::number(100 + i)));
    // The page runs oldest first, so index 13 is id 14. Each of the five newest is ruled out for
    // one reason of its own: 14 is read by all, 13 is still pending, 12 is from ov2, 11 is a
    // notice, 10 is recalled.
    page[13].allRead = true;
    page[12].status = QStringLiteral("pending");
    page[11].senderAccid = QStringLiteral("ov2");
    page[10].kind = QStringLiteral("notice");
    page[9].recalled = true;
    const ChatHistory history = shareChatMessages(page);
    const ChatHistory targets = ownUnreadReceiptTargets(history, QStringLiteral("ov1"));
    QList<qint64> ids;
    for (const auto &m : targets)
        ids.append(m->id);
    // Ids 9 down to 1 qualify; the limit of eight drops 1, the oldest.
    EXPECT_EQ(ids, (QList<qint64>{9, 8, 7, 6, 5, 4, 3, 2}));
    EXPECT_EQ(targets.first(), history.at(8));
}

TEST(ReceiptMerge, CountsNeverGoBack)
{
    ChatMessage m = ownSent(5, QStringLiteral("5"));
    m.readCount = 3;
    m.readTotal = 6;
    // 1 of 4 arrives after 3 of 6 is known: both counts keep the larger value, while readAvailable
    // is still taken from the receipt.
    const ChatMessage lower = applyMessageRead(m, MessageReadReceipt{true, 1, 4, false});
    EXPECT_EQ(lower.readCount, 3);
    EXPECT_EQ(lower.readTotal, 6);
    EXPECT_TRUE(lower.readAvailable);
    const ChatMessage higher = applyMessageRead(m, MessageReadReceipt{false, 6, 6, true});
    EXPECT_EQ(higher.readCount, 6);
    EXPECT_TRUE(higher.allRead);
}

TEST(ReceiptLabel, OneToOneShowsOnlyReadTeamsNeedGroupRead)
{
    ChatMessage unread = ownSent(5, QStringLiteral("5"));
    ChatMessage allRead = unread;
    allRead.allRead = true;
    ChatMessage counted = unread;
    counted.readCount = 1;
    // Neither a product-server id nor a service id: no receipt can be asked for, so no label may
    // appear.
    ChatMessage local = ownSent(-1, std::nullopt);
    // Sent straight through the IM service: no product-server id, but the service's id.
    ChatMessage direct = ownSent(-1, QStringLiteral("10000000003"));
    ChatMessage directRead = direct;
    directRead.allRead = true;
    ChatMessage recalled = unread;
    recalled.recalled = true;
    // Copied from the message read by all, so the sender is the one thing that can suppress the
    // label.
    ChatMessage theirs = allRead;
    theirs.senderAccid = QStringLiteral("ov2");
    const std::optional<QString> none;
    const struct
    {
        const char *name;
        // A team row needs groupRead for any label; show is the user's switch and hides even a
        // message that was read.
        bool groupRead, team, show;
        ChatMessage message;
        std::optional<QString> label;
    } cases[] = {
        {"p2p unread shows nothing", false, false, true, unread, none},
        {"p2p all read", false, false, true, allRead, kReadLabel},
        {"team without group read", false, true, true, unread, none},
        {"team, nobody read", true, true, true, unread, kUnreadLabel},
        {"team, one read", true, true, true, counted, kReadLabel},
        {"labels switched off", true, true, false, counted, none},
        {"no product-server id", true, false, true, local, none},
        {"direct send, unread", false, false, true, direct, none},
        {"direct send, read", false, false, true, directRead, kReadLabel},
        {"direct send in a team, nobody read", true, true, true, direct, kUnreadLabel},
        {"recalled", true, true, true, recalled, none},
        {"someone else's", true, false, true, theirs, none},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readReceiptLabel(c.groupRead, c.team, c.message, QStringLiteral("ov1"), c.show), c.label) << c.name;
}

TEST(ShowReadReceiptStore, StoredZeroHidesAnythingElseShows)
{
    const struct
    {
        std::optional<QString> stored;
        bool show;
    } cases[] = {{"0", false}, {"1", true}, {"yes", true}, {std::nullopt, true}};
    for (const auto &c : cases) {
        auto storage = std::make_shared<MemorySecureStorage>();
        if (c.stored)
            test::runTask(storage->write(showReadReceiptKey(), *c.stored));
        ShowReadReceiptStore store(storage);
        // The spy is attached before load() so that the signal sent by the load itself is counted.
        QSignalSpy changed(&store, &ShowReadReceiptStore::changed);
        test::runTask(store.load());
        EXPECT_TRUE(store.loaded());
        EXPECT_EQ(store.show(), c.show) << c.stored.value_or("<none>").toStdString();
        // One signal per load whatever was stored, even when the key was missing.
        EXPECT_EQ(changed.count(), 1);
        test::runTask(store.load()); // once loaded, nothing is read again
        EXPECT_EQ(changed.count(), 1);
    }
    // A changed key would no longer find the values stored under the old one.
    EXPECT_TRUE(showReadReceiptKey().endsWith(QStringLiteral(".show_read_receipt")));
}

TEST(ShowReadReceiptStore, SwitchIsKeptWhenStorageFails)
{
    auto storage = std::make_shared<MemorySecureStorage>();
    storage->setFailReads(true);
    ShowReadReceiptStore broken(storage);
    // A failed read does not escape from load(): the store counts as loaded and falls back to
    // showing.
    test::runTask(broken.load());
    EXPECT_TRUE(broken.loaded());
    EXPECT_TRUE(broken.show());

    storage->setFailReads(false);
    ShowReadReceiptStore store(storage);
    test::runTask(store.setShow(false));
    EXPECT_EQ(storage->values().value(showReadReceiptKey()), QStringLiteral("0"));
    // The new choice holds in this store although it could not be written. Storage still has 0, so
    // a store loaded from it later would hide the labels again.
    storage->setFailWrites(true);
    test::runTask(store.setShow(true));
    EXPECT_TRUE(store.show());
    EXPECT_EQ(storage->values().value(showReadReceiptKey()), QStringLiteral("0"));
}

} // namespace
} // namespace orvane

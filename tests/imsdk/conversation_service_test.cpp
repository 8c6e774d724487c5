#include "imsdk_fixture.h"

#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_message_service.h"
#include "imsdk_service/service_accounts.h"
#include "run_task.h"

namespace orvane::test {
namespace {

using Conversations = ImSdkTest;

TEST_P(Conversations, ListingPagesByOffsetUntilFinished)
{
    for (int i = 4; i <= 6; ++i)
        service->accounts().add(QStringLiteral("ov%1").arg(i), QStringLiteral("t"));
    ClientNimSdk &sdk = signedIn("ov1");
    QStringList created;
    for (int i = 2; i <= 6; ++i) {
        time.advance(std::chrono::seconds(1));
        const QString id = conversationOf("ov1", QStringLiteral("ov%1").arg(i));
        ASSERT_TRUE(runTask(sdk.conversationService().createConversation(id)).ok());
        created.prepend(id); // newest first
    }

    QStringList seen;
    qint64 offset = 0;
    QList<std::pair<int, bool>> pages;
    for (int guard = 0; guard < 10; ++guard) {
        const auto page = runTask(sdk.conversationService().getConversationList(offset, 2));
        ASSERT_TRUE(page.ok());
        for (const NimConversation &c : page.data->conversationList)
            seen.append(c.conversationId);
        pages.append({static_cast<int>(page.data->conversationList.size()), page.data->finished});
        offset = page.data->offset;
        if (page.data->finished)
            break;
    }
    EXPECT_EQ(pages, (QList<std::pair<int, bool>>{{2, false}, {2, false}, {1, true}}));
    EXPECT_EQ(seen, created);
    EXPECT_EQ(offset, 5);
}

TEST_P(Conversations, MissingAndExistingConversationsAnswerTheirCodesInBothTables)
{
    ClientNimSdk &sdk = signedIn("ov1");
    const QString id = conversationOf("ov1", "ov2");
    for (NimConversationService *table : {&sdk.conversationService(), &sdk.localConversationService()}) {
        SCOPED_TRACE(table == &sdk.conversationService() ? "cloud" : "local");
        EXPECT_EQ(runTask(table->getConversation(id)).code, 191006);
        EXPECT_EQ(runTask(table->deleteConversation(id, false)).code, 191006);
        EXPECT_EQ(runTask(table->markConversationRead(id)).code, 191006);
        EXPECT_EQ(runTask(table->stickTopConversation(id, true)).code, 191006);
        const auto created = runTask(table->createConversation(id));
        ASSERT_TRUE(created.ok());
        EXPECT_EQ(created.data->conversationId, id);
        EXPECT_EQ(runTask(table->createConversation(id)).code, 417);
        EXPECT_TRUE(runTask(table->getConversation(id)).ok());
        // The service refuses to act for another account; the local table finds the id malformed.
        const int foreign = table == &sdk.conversationService() ? nimcode::kForbidden : nimcode::kParameterInvalid;
        EXPECT_EQ(runTask(table->createConversation(conversationOf("ov2", "ov1"))).code, foreign)
            << "another account's conversation";
    }
}

TEST_P(Conversations, CloudConversationsSwitchedOffAnswer403)
{
    ClientNimSdk &sdk = signedIn("ov1");
    service->setCloudConversationsEnabled(false);
    EXPECT_EQ(runTask(sdk.conversationService().getConversationList(0, 100)).code, 403);
    EXPECT_TRUE(runTask(sdk.localConversationService().getConversationList(0, 100)).ok());
}

TEST_P(Conversations, MarkReadClearsTheUnreadCountOfTheTableItIsAskedOf)
{
    ClientNimSdk &alice = signedIn("ov1");
    ClientNimSdk &bob = signedIn("ov2");
    const QString bobSide = conversationOf("ov2", "ov1");
    QList<QString> readTimes;
    QObject::connect(&bob.conversationService(), &NimConversationService::conversationReadTimeUpdated,
                     [&](const QString &id, qint64) { readTimes.append(id); });
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(runTask(alice.messageService().sendMessage(textMessage("m"), conversationOf("ov1", "ov2"))).ok());
    ASSERT_TRUE(spinUntil([&] { return runTask(bob.localConversationService().getTotalUnreadCount()).data == 2; }));
    EXPECT_EQ(runTask(bob.conversationService().getTotalUnreadCount()).data, 2);

    ASSERT_TRUE(runTask(bob.conversationService().markConversationRead(bobSide)).ok());
    EXPECT_EQ(runTask(bob.conversationService().getConversation(bobSide)).data->unreadCount, 0);
    EXPECT_EQ(runTask(bob.localConversationService().getConversation(bobSide)).data->unreadCount, 2);
    ASSERT_TRUE(spinUntil([&] { return readTimes == QList<QString>{bobSide}; }));

    ASSERT_TRUE(runTask(bob.localConversationService().clearUnreadCountByIds({bobSide})).ok());
    EXPECT_EQ(runTask(bob.localConversationService().getTotalUnreadCount()).data, 0);
}

TEST_P(Conversations, StickTopRowsComeFirst)
{
    ClientNimSdk &sdk = signedIn("ov1");
    for (const char *peer : {"ov2", "ov3"}) {
        time.advance(std::chrono::seconds(1));
        ASSERT_TRUE(runTask(sdk.conversationService().createConversation(conversationOf("ov1", peer))).ok());
    }
    ASSERT_TRUE(runTask(sdk.conversationService().stickTopConversation(conversationOf("ov1", "ov2"), true)).ok());
    const auto rows = runTask(sdk.conversationService().getConversationList(0, 10)).data->conversationList;
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].conversationId, conversationOf("ov1", "ov2"));
    EXPECT_TRUE(rows[0].stickTop);
}

ORVANE_IMSDK_TRANSPORTS(Conversations);

} // namespace
} // namespace orvane::test

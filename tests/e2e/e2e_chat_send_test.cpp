// Two chat pages on the development server: what one account types reaches the other's open
// chat through the send road, with no help from the test beyond the clock.
#include "e2e_fixture.h"

#include "chat/chat_clear_store.h"
#include "chat/chat_recall_notice_store.h"
#include "chat/screens/chat_page_state.h"
#include "chat/screens/chat_page_team_announcement.h"
#include "core/sticker_catalog.h"
#include "devserver/client/dev_im_client.h"
#include "im/stores/read_receipts_store.h"
#include "im/teams/team_events.h"
#include "run_task.h"

#include <QStringList>

namespace orvane::test {
namespace {

// One account's program side: its IM client and the stores its chat page keeps.
struct ChatSide : DevImClient
{
    ChatClearStore clearStore{storage};
    ShowRecallNoticeStore recallNotices{storage};
    ShowReadReceiptStore readReceipts{storage};
    StickerCatalog stickers;
    TeamEventSource teamEvents;
    std::unique_ptr<ChatPageState> page;
};

QStringList chatSideBodies(const ChatPageState &page)
{
    QStringList bodies;
    for (const SharedChatMessage &message : page.messages())
        bodies.append(message->body);
    return bodies;
}

class ChatSendEndToEndTest : public EndToEndTest
{
protected:
    void TearDown() override
    {
        // Pages go before their IM sides and the server, and no poll is left on the clock.
        for (ChatSide *side : {alices.get(), bobs.get()}) {
            if (side && side->page) {
                side->page->dispose();
                side->page.reset();
            }
        }
        time.advance(std::chrono::seconds(5));
        alices.reset();
        bobs.reset();
        EndToEndTest::TearDown();
    }

    std::unique_ptr<ChatSide> signInSide(const SessionInfo &account)
    {
        auto side = std::make_unique<ChatSide>();
        EXPECT_TRUE(signInDevImClient(*side, *server, account.accid, account.token, time, time));
        return side;
    }

    void openPage(ChatSide &side, const SessionInfo &account, const QString &peer)
    {
        ChatPageParams params;
        params.client = side.core;
        params.session = account;
        params.conversation = runTask(side.core->openConversation(account.token, peer));
        params.nim = side.session;
        params.reads = side.provider.get();
        params.desktop = true;
        params.desktopComposer = true;
        ChatPageServices services;
        services.timers = &time;
        services.clock = &time;
        services.clearStore = &side.clearStore;
        services.recallNotices = &side.recallNotices;
        services.readReceipts = &side.readReceipts;
        services.stickers = &side.stickers;
        services.teamEvents = &side.teamEvents;
        services.announcementSeen = std::make_shared<AnnouncementSeenStore>(side.storage);
        services.sensitiveLexicon = [] { return std::shared_ptr<const SensitiveLexicon>(); };
        side.page = std::make_unique<ChatPageState>(params, services);
        side.page->initState();
        ChatPageState &page = *side.page;
        ASSERT_TRUE(spinUntil([&page] { return !page.loading() && !page.settling() && page.polling(); }));
    }

    std::unique_ptr<ChatSide> alices;
    std::unique_ptr<ChatSide> bobs;
};

TEST_F(ChatSendEndToEndTest, ATextTypedInOnePageShowsInThePeersOpenPageWithinOnePoll)
{
    const SessionInfo alice = registerAccount(QStringLiteral("alice@example.test"));
    const SessionInfo bob = registerAccount(QStringLiteral("bob@example.test"));
    befriend(alice, bob);
    alices = signInSide(alice);
    bobs = signInSide(bob);
    openPage(*alices, alice, bob.accid);
    openPage(*bobs, bob, alice.accid);
    ASSERT_TRUE(alices->page && bobs->page);

    const QString text = QStringLiteral("下午三点见");
    alices->page->setInput(QStringLiteral("  ") + text + QStringLiteral("  "));
    ASSERT_TRUE(runTask(alices->page->send()));
    ASSERT_TRUE(spinUntil([&] { return !alices->page->sending(); }));
    ASSERT_EQ(chatSideBodies(*alices->page), QStringList{text});
    EXPECT_EQ(alices->page->messages().front()->status, QStringLiteral("sent"));
    EXPECT_TRUE(alices->page->input().isEmpty());

    // The IM push may bring it at once; at the latest the next poll pass does.
    ChatPageState &bobsPage = *bobs->page;
    time.advance(std::chrono::milliseconds(ChatPageState::kPollPeriodMs));
    EXPECT_TRUE(spinUntil([&] { return chatSideBodies(bobsPage) == QStringList{text}; }))
        << chatSideBodies(bobsPage).join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(spinUntil([&] { return !bobsPage.pulling() && !alices->page->pulling(); }));
}

} // namespace
} // namespace orvane::test

// Two chat pages on the development server: what one account types reaches the other's open
// chat through the send road, and an image it sends is uploaded to the IM storage, delivered and
// recorded, with no help from the test beyond the clock.
#include "core/api/live_link.h"
#include "e2e_fixture.h"

#include "chat/chat_clear_store.h"
#include "chat/chat_recall_notice_store.h"
#include "chat/screens/chat_page_state.h"
#include "chat/screens/chat_page_team_announcement.h"
#include "core/records/sticker_catalog.h"
#include "devserver/client/dev_im_client.h"
#include "im/send/nim_uploader.h"
#include "im/stores/read_receipts_store.h"
#include "im/teams/team_events.h"
#include "run_task.h"

#include <QBuffer>
#include <QImage>
#include <QStringList>

namespace orvane::test {
namespace {

// One account's program side: its IM client, its uploader and the stores its chat page keeps.
struct ChatSide : DevImClient
{
    // The stores read the storage that DevImClient brings, which exists by then because a base is
    // built before the members.
    ChatClearStore clearStore{storage};
    ShowRecallNoticeStore recallNotices{storage};
    ShowReadReceiptStore readReceipts{storage};
    StickerCatalog stickers;
    TeamEventSource teamEvents;
    // Stays null when the sign-in yielded no SDK.
    std::shared_ptr<NimUploader> uploader;
    HeldLiveLink link;
    // Declared last so that it is destroyed first: the page is given raw pointers to the link and
    // the stores above.
    std::unique_ptr<ChatPageState> page;
};

// A plain 48 by 32 picture, encoded in memory. The sides differ, so a swapped width and height
// would show in the checks on the received message.
QByteArray e2eImagePng()
{
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(QColor(200, 80, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The first image whose status is "sent", so a bubble still on its way is passed over; null when
// there is none. The page's shared message owns the result, so the pointer is good only while that
// message is held.
const ChatMessage *e2eFirstImage(const ChatPageState &page)
{
    for (const SharedChatMessage &message : page.messages())
        if (message->isImage() && message->status == QLatin1String("sent"))
            return message.get();
    return nullptr;
}

// The bodies in page order. Comparing them with a one-item list also proves that the message was
// not shown twice.
QStringList chatSideBodies(const ChatPageState &page)
{
    QStringList bodies;
    for (const SharedChatMessage &message : page.messages())
        bodies.append(message->body);
    return bodies;
}

// Two chat sides on one server and one hand-moved clock: signInSide makes the IM side, then
// openPage puts a chat page on it.
class ChatSendEndToEndTest : public EndToEndTest
{
protected:
    void TearDown() override
    {
        // Pages go before their IM sides and the server, and no poll is left on the clock.
        for (ChatSide *side : {alices.get(), bobs.get()}) {
            // Either may be missing when a test stopped at an early assertion.
            if (side && side->page) {
                side->page->dispose();
                side->page.reset();
            }
        }
        // The clock moves only by hand, so whatever is due within these five seconds comes due
        // here, while both IM sides still exist.
        time.advance(std::chrono::seconds(5));
        alices.reset();
        bobs.reset();
        // Last, because it stops the server that both sides were connected to.
        EndToEndTest::TearDown();
    }

    // Uses EXPECT because a function that returns a value cannot hold an ASSERT; after a failed
    // sign-in the caller still gets a side, though perhaps one without an uploader.
    std::unique_ptr<ChatSide> signInSide(const SessionInfo &account)
    {
        auto side = std::make_unique<ChatSide>();
        EXPECT_TRUE(signInDevImClient(*side, *server, account.accid, account.token, time, time));
        if (side->sdk) {
            const QString temp = side->folder.path();
            side->uploader = std::make_shared<IoNimUploader>(*side->sdk, [temp] { return temp; });
        }
        return side;
    }

    // Needs a side from signInSide. The account's token opens the conversation, and the core
    // client goes into the link before the page is given that link.
    void openPage(ChatSide &side, const SessionInfo &account, const QString &peer)
    {
        ChatPageParams params;
        side.link.setCoreClient(side.core);
        params.link = &side.link;
        params.session = account;
        params.conversation = runTask(side.core->openConversation(account.token, peer));
        params.nim = side.session;
        params.uploader = side.uploader;
        params.reads = side.provider.get();
        params.desktop = true;
        params.desktopComposer = true;
        ChatPageServices services;
        // Timers and clock are the same ManualTime, so a poll comes due only when the test
        // advances it.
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
        // Waiting for polling() as well as for the load means the poll timer is already set, so a
        // later advance by one period reaches it.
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
    // The spaces on both sides must be gone from the sent body, which is compared with the bare
    // text below.
    alices->page->setInput(QStringLiteral("  ") + text + QStringLiteral("  "));
    ASSERT_TRUE(runTask(alices->page->send()));
    ASSERT_TRUE(spinUntil([&] { return !alices->page->sending(); }));
    // Exactly one bubble: a local copy left beside the server's copy would make two and fail.
    ASSERT_EQ(chatSideBodies(*alices->page), QStringList{text});
    EXPECT_EQ(alices->page->messages().front()->status, QStringLiteral("sent"));
    EXPECT_TRUE(alices->page->input().isEmpty());

    // The IM push may bring it at once; at the latest the next poll pass does.
    ChatPageState &bobsPage = *bobs->page;
    time.advance(std::chrono::milliseconds(ChatPageState::kPollPeriodMs));
    EXPECT_TRUE(spinUntil([&] { return chatSideBodies(bobsPage) == QStringList{text}; }))
        << chatSideBodies(bobsPage).join(QLatin1Char('|')).toStdString();
    // No pull may still be running when TearDown disposes of the pages.
    EXPECT_TRUE(spinUntil([&] { return !bobsPage.pulling() && !alices->page->pulling(); }));
}

TEST_F(ChatSendEndToEndTest, AnImageSentFromOnePageShowsInThePeersOpenPage)
{
    const SessionInfo alice = registerAccount(QStringLiteral("alice@example.test"));
    const SessionInfo bob = registerAccount(QStringLiteral("bob@example.test"));
    befriend(alice, bob);
    alices = signInSide(alice);
    bobs = signInSide(bob);
    openPage(*alices, alice, bob.accid);
    openPage(*bobs, bob, alice.accid);
    ASSERT_TRUE(alices->page && bobs->page);

    const QByteArray png = e2eImagePng();
    ChatPageState &alicesPage = *alices->page;
    // Starts the send without blocking, so the loop below can move the clock 20 ms at a time while
    // the upload goes on. Waiting on the send alone would leave the clock still, and a step that
    // needs a timer would never end.
    Started<void> send(alicesPage.sendImageBytes(png, QStringLiteral("photo.png"), false));
    ASSERT_TRUE(spinUntil([&] {
        time.advance(std::chrono::milliseconds(20));
        return send.done();
    }, std::chrono::seconds(30)));
    ASSERT_TRUE(send.waitDone());
    const ChatMessage *mine = e2eFirstImage(alicesPage);
    ASSERT_TRUE(mine) << "the sender's bubble is sent";
    ASSERT_TRUE(mine->media);
    // The address exists only after the upload, and the peer's copy must carry the same one.
    EXPECT_FALSE(mine->media->url.isEmpty());
    EXPECT_EQ(mine->media->width, 48);
    EXPECT_EQ(mine->media->height, 32);

    // The IM push may bring it at once; at the latest the next poll pass does.
    ChatPageState &bobsPage = *bobs->page;
    time.advance(std::chrono::milliseconds(ChatPageState::kPollPeriodMs));
    EXPECT_TRUE(spinUntil([&] { return e2eFirstImage(bobsPage) != nullptr; }));
    // A missing image has already failed the line above; the test for null lets the wait for the
    // pulls run in that case too.
    if (const ChatMessage *theirs = e2eFirstImage(bobsPage)) {
        ASSERT_TRUE(theirs->media);
        EXPECT_EQ(theirs->media->url, mine->media->url);
        EXPECT_EQ(theirs->media->width, 48);
        EXPECT_EQ(theirs->senderAccid, alice.accid);
    }
    EXPECT_TRUE(spinUntil([&] { return !bobsPage.pulling() && !alicesPage.pulling(); }));
}

} // namespace
} // namespace orvane::test

/*
 * Follows a search on the signed-in page from typed text to the opened conversation, with that
 * conversation hidden on the device. Text goes into the box's own field; a conversation hit is
 * there at once, while message hits wait for the test to move manual time past the delay. Results
 * are read both from the search state and from widgets found by name. The second test deletes the
 * page while a search request is still unanswered.
 */
#include "desktop/live/dsk_live_home_page.h"
#include "desktop/live/dsk_live_search.h"
#include "desktop/panes/search/dsk_search_list.h"
#include "desktop/shell/dsk_list_column.h"
#include "desktop/shell/dsk_search_box.h"
#include "desktop/shell/dsk_shell_view.h"
#include "im/hidden/hidden_controller.h"
#include "im/hidden/hidden_records.h"
#include "im/hidden/hidden_store.h"
#include "live_home_fixture.h"
#include "live_page_fixture.h"
#include "shot.h"

#include <QLabel>
#include <QTest>

namespace orvane::test {
namespace {

// The signed-in page with ov3's conversation hidden on this device: the list shows ov2 alone,
// and the IM service's local store holds ov3's messages.
class LivePageSearchTest : public LivePageFixture
{
protected:
    LivePageSearchTest() : LivePageFixture(1'773'000'000'000'000) // 2026-03-08
    {
        // The server still lists both conversations. Leaving ov3 out is done on the device, from
        // the hidden record written below.
        server.on(QStringLiteral("GET /api/v1/conversations"),
                  FakeReply::ok(R"({"items":[{"id":7,"conv_type":"p2p","peer":{"accid":"ov2","nickname":"小二"},)"
                                R"("last":{"body":"下午三点","at":"2026-03-07T12:00:00Z"}},)"
                                R"({"id":8,"conv_type":"p2p","peer":{"accid":"ov3","nickname":"小三"},)"
                                R"("last":{"body":"悄悄话","at":"2026-03-07T11:00:00Z"}}]})"));
        server.on(QStringLiteral("GET /api/v1/friends"), FakeReply::ok(R"({"items":[],"has_more":false})"));
        server.on(QStringLiteral("POST /api/v1/conversations"),
                  FakeReply::ok(R"({"id":8,"conv_type":"p2p","peer":{"accid":"ov3","nickname":"小三"}})"));
        ConversationSummary ov3;
        ov3.peer.accid = QStringLiteral("ov3");
        ov3.peer.nickname = QStringLiteral("小三");
        port->localRows = {ov3};
        ChatMessage said;
        said.body = QStringLiteral("Hello hello");
        // One minute before the manual now: 60'000'000 microseconds.
        said.sentAt = time.nowMicros() - 60'000'000;
        said.serverMsgId = QStringLiteral("m1");
        port->history.insert(QStringLiteral("ov3"), {said});

        // The record goes into the same storage the controller's store is made over, under ov1's
        // key. It names the conversation p2p:ov3, as message hits do, whereas list rows and chat
        // hits use p:ov3.
        runTask(storage->write(hiddenConvStorageKey(QStringLiteral("ov1")), QStringLiteral("p2p:ov3")));
        controller = std::make_unique<HiddenConversationController>(
            createHiddenConversationStore(storage),
            std::make_shared<HiddenRecordsClient>(server.baseUrl(), HiddenRecordsClient::kTimeLimit, time), time);
        deps.home.readPort = port;
        deps.home.hidden = controller.get();
    }

    DskLiveHomePage &showPage()
    {
        makePage();
        // Waits for exactly this list, so a moment with both rows showing, or none, does not end
        // the wait.
        EXPECT_TRUE(spinUntil([this] { return shownKeys() == QStringList{QStringLiteral("p:ov2")}; }))
            << shownKeys().join(',').toStdString();
        return *page;
    }

    void type(const QString &text)
    {
        DskSearchField *field = page->shell().listColumn()->searchBox()->field();
        field->setFocus();
        // Replaces the whole text, so a second call starts a new query and does not add to the
        // first.
        field->setText(text);
    }

    QStringList hitIds() const
    {
        // Bucket name, colon, hit id, in the order shown: the chat hit p:ov3 becomes chat:p:ov3.
        QStringList ids;
        for (const DskSearchHit &hit : page->shell().state().search().hits())
            ids.append(dskSearchBucketName(hit.bucket) + QLatin1Char(':') + hit.id);
        return ids;
    }

    template <typename T = QWidget> T *find(const QString &name) const { return page->findChild<T *>(name); }

    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    std::shared_ptr<RecordingReadPort> port = std::make_shared<RecordingReadPort>();
    std::unique_ptr<HiddenConversationController> controller;
};

TEST_F(LivePageSearchTest, TheBoxFindsTheHiddenRowAndItsMessagesAndAHitOpensIt)
{
    DskLiveHomePage &shown = showPage();
    type(QStringLiteral("小三"));
    // The clock has not moved since the text was set, so this hit cannot depend on the delayed
    // message search.
    EXPECT_EQ(hitIds(), QStringList{QStringLiteral("chat:p:ov3")});
    EXPECT_TRUE(find(QStringLiteral("dsk-hit-chat-p:ov3")));

    // The message hits come 300 ms after the last edit; the product server's search is down.
    type(QStringLiteral("ll"));
    // Stops one millisecond short of the delay and runs the events, so a search sent too early
    // would be counted. The next step lands exactly on 300.
    time.advance(std::chrono::milliseconds(299));
    QCoreApplication::processEvents();
    EXPECT_EQ(server.count(QStringLiteral("GET /api/v1/messages/search")), 0);
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("dsk-hit-message-p2p:ov3")) != nullptr; }))
        << hitIds().join(',').toStdString();
    const QList<DskSearchHit> hits = shown.shell().state().search().hits();
    // Joined in order, the slices give back the whole body, Hello hello, with both places where ll
    // matches flagged true.
    EXPECT_EQ(hits.constLast().slices, (QList<HighlightSlice>{{"He", false}, {"ll", true}, {"o he", false},
                                                              {"ll", true}, {"o", false}}));
    // The failed server search only adds this line; the hit from the local store is still listed.
    const QLabel *line = find<QLabel>(QStringLiteral("dsk-search-cloud-line"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), DskSearchList::kCloudUnavailableText);
    EXPECT_TRUE(test::shotShowsContent(shown, QStringLiteral("live-search-messages.png")));

    QWidget *hit = find(QStringLiteral("dsk-hit-message-p2p:ov3"));
    QTest::mouseClick(hit, Qt::LeftButton, {}, QPoint(hit->width() - 20, hit->height() / 2));
    ASSERT_TRUE(spinUntil([&] { return shown.home().openedRow().has_value(); }));
    // The hit was p2p:ov3, but the opened row is selected under its list key.
    EXPECT_EQ(shown.home().selectedKey(), QStringLiteral("p:ov3"));
    EXPECT_FALSE(shown.shell().state().search().searching());
    // Still hidden: the list leaves it out, the stage shows it.
    EXPECT_EQ(shownKeys(), QStringList{QStringLiteral("p:ov2")});
    ASSERT_TRUE(shown.shell().state().list().selected().has_value());
    EXPECT_EQ(shown.shell().state().list().selected()->key, QStringLiteral("p:ov3"));
}

// The page goes while its search reads the local store and waits on the product server.
TEST_F(LivePageSearchTest, ThePageCanGoWhileItsSearchRuns)
{
    // The request stays open, so the page is sure to be deleted with an answer still owed.
    server.on(QStringLiteral("GET /api/v1/messages/search"), FakeReply::never());
    showPage();
    type(QStringLiteral("hello"));
    time.advance(std::chrono::milliseconds(300));
    // Once the server has the request, the search is truly under way when the page goes.
    ASSERT_TRUE(spinUntil([&] { return server.count(QStringLiteral("GET /api/v1/messages/search")) == 1; }));
    page.reset();
    // Lets timers left by the search come due with the page gone. Nothing is asserted: the test
    // passes if no late callback touches the deleted page.
    time.advance(std::chrono::seconds(10));
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

} // namespace
} // namespace orvane::test
